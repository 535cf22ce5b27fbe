#include "platform/MessageSpool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace korvinta {
namespace {

std::vector<std::uintptr_t> Drain(TMessageSpool& spool) {
    std::vector<std::uintptr_t> taken;
    TSpoolMessage message;
    while (spool.TakeMessage(message, 0, 0, true)) {
        taken.push_back(message.wParam);
    }
    return taken;
}

enum : std::uintptr_t { A = 1, B, P1, P2, P3 };

TEST(MessageSpool, PriorityLaneComesFirstEachInPostingOrder) {
    struct Case {
        std::vector<std::pair<std::uintptr_t, bool>> posted;
        std::vector<std::uintptr_t> expected;
    } cases[] = {
        {{{A, false}, {P1, true}}, {P1, A}},
        {{{A, false}, {B, false}, {P1, true}, {P2, true}}, {P1, P2, A, B}},
        {{{P1, true}, {A, false}, {P2, true}, {B, false}, {P3, true}}, {P1, P2, P3, A, B}},
        {{{P1, true}, {P2, true}}, {P1, P2}},
        {{{A, false}, {B, false}}, {A, B}},
    };
    for (const auto& c : cases) {
        TMessageSpool spool;
        for (const auto& [id, priority] : c.posted) {
            spool.QueueMessage(1, id, 0, priority);
        }
        EXPECT_EQ(spool.Count(), c.posted.size());
        EXPECT_EQ(Drain(spool), c.expected);
        EXPECT_EQ(spool.Count(), 0u);
    }
}

TEST(MessageSpool, RangesSelectAndZeroTakesTheFirst) {
    TMessageSpool spool;
    spool.QueueMessage(205, 1, 0, false);
    spool.QueueMessage(204, 2, 0, false);
    TSpoolMessage message;
    ASSERT_TRUE(spool.TakeMessage(message, 204, 204, true));
    EXPECT_EQ(message.wParam, 2u);
    EXPECT_EQ(spool.Count(), 1u); // 205 stays in place
    EXPECT_FALSE(spool.TakeMessage(message, 204, 204, true));
    ASSERT_TRUE(spool.TakeMessage(message, 0, 0, false)); // peek
    EXPECT_EQ(message.MsgID, 205u);
    EXPECT_EQ(spool.Count(), 1u);
    ASSERT_TRUE(spool.TakeMessage(message, 204, 205, true));
    EXPECT_EQ(message.MsgID, 205u);
    EXPECT_FALSE(spool.TakeMessage(message, 0, 0, true));
}

TEST(MessageSpool, RemovingTheFirstNormalKeepsThePriorityLaneRight) {
    TMessageSpool spool;
    spool.QueueMessage(7, A, 0, false);
    spool.QueueMessage(8, B, 0, false);
    TSpoolMessage message;
    ASSERT_TRUE(spool.TakeMessage(message, 7, 7, true)); // A, the first normal one
    spool.QueueMessage(9, P1, 0, true);                  // must go before B
    EXPECT_EQ(Drain(spool), (std::vector<std::uintptr_t>{P1, B}));
}

TEST(MessageSpool, ManyProducersLoseNothing) {
    TMessageSpool spool;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&spool, p] {
            for (int i = 0; i < 1000; ++i) {
                spool.QueueMessage(1, static_cast<std::uintptr_t>(i), 0, (i + p) % 3 == 0);
            }
        });
    }
    std::size_t taken = 0;
    TSpoolMessage message;
    while (taken < 4000) {
        if (spool.TakeMessage(message, 0, 0, true)) {
            ++taken;
        }
    }
    for (auto& t : producers) {
        t.join();
    }
    EXPECT_EQ(spool.Count(), 0u);
}

} // namespace
} // namespace korvinta
