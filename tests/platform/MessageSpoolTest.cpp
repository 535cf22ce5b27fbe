/*
 * Checks a spool of messages that each carry an id and a payload. Priority messages come out
 * before normal ones, and each lane keeps its posting order. TakeMessage(low, high) takes the
 * first message whose id lies in that range, and 0, 0 takes the first message of all. Count
 * follows what the spool holds. Further cases post from several threads at once and use owning
 * payloads, which the spool must hand to the taker or destroy along with itself.
 */
#include "platform/MessageSpool.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace korvinta {
namespace {

using TNumberSpool = TMessageSpool<std::uintptr_t>;

// Empties the spool with the 0, 0 range until TakeMessage returns nothing, so the vector shows the
// order in which the spool hands messages out.
std::vector<std::uintptr_t> Drain(TNumberSpool& spool) {
    std::vector<std::uintptr_t> taken;
    while (const auto message = spool.TakeMessage(0, 0)) {
        taken.push_back(message->Payload);
    }
    return taken;
}

// These are payload markers only: A and B are posted as normal messages, and P1 to P3 as priority
// ones.
enum : std::uintptr_t { A = 1, B, P1, P2, P3 };

// In the third case, P1, A, P2, B, P3 are posted and come out as P1, P2, P3, A, B: the two lanes
// split, yet each keeps its own order.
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
        TNumberSpool spool;
        for (const auto& [id, priority] : c.posted) {
            // Every message gets id 1, so only the lane and the posting order decide what comes
            // out first.
            spool.QueueMessage(1, id, priority);
        }
        EXPECT_EQ(spool.Count(), c.posted.size());
        EXPECT_EQ(Drain(spool), c.expected);
        EXPECT_EQ(spool.Count(), 0u);
    }
}

// The 205 message is posted first, yet the 204..204 range passes over it and takes the later 204
// one. Once that is gone, the same range finds nothing, and widening it to 204..205 reaches 205.
TEST(MessageSpool, RangesSelectAndZeroTakesTheFirst) {
    TNumberSpool spool;
    spool.QueueMessage(205, 1, false);
    spool.QueueMessage(204, 2, false);
    auto message = spool.TakeMessage(204, 204);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Payload, 2u);
    EXPECT_EQ(spool.Count(), 1u); // 205 stays in place
    EXPECT_FALSE(spool.TakeMessage(204, 204));
    message = spool.TakeMessage(204, 205);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->MsgID, 205u);
    EXPECT_FALSE(spool.TakeMessage(0, 0));
}

// After the first normal message is taken by id, a priority message posted later must still come
// out ahead of the normal one that remains.
TEST(MessageSpool, RemovingTheFirstNormalKeepsThePriorityLaneRight) {
    TNumberSpool spool;
    spool.QueueMessage(7, A, false);
    spool.QueueMessage(8, B, false);
    ASSERT_TRUE(spool.TakeMessage(7, 7)); // A, the first normal one
    spool.QueueMessage(9, P1, true);      // must go before B
    EXPECT_EQ(Drain(spool), (std::vector<std::uintptr_t>{P1, B}));
}

// Four threads post 1000 messages each, about a third of them priority by (i + p) % 3, while this
// thread takes them concurrently. The loop only ends once all 4000 have come out.
TEST(MessageSpool, ManyProducersLoseNothing) {
    TNumberSpool spool;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&spool, p] {
            for (int i = 0; i < 1000; ++i) {
                spool.QueueMessage(1, static_cast<std::uintptr_t>(i), (i + p) % 3 == 0);
            }
        });
    }
    std::size_t taken = 0;
    while (taken < 4000) {
        if (spool.TakeMessage(0, 0)) {
            ++taken;
        }
    }
    for (auto& t : producers) {
        t.join();
    }
    EXPECT_EQ(spool.Count(), 0u);
}

// Counts the payloads alive, so a test sees that the spool releases what it still holds.
struct TCountedPayload {
    explicit TCountedPayload(int& alive) : Alive(alive) { ++Alive; }
    ~TCountedPayload() { --Alive; }
    TCountedPayload(const TCountedPayload&) = delete;
    TCountedPayload& operator=(const TCountedPayload&) = delete;
    int& Alive;
};

// Payloads are unique_ptr, so taking a message moves ownership to the caller. alive stays 3 while
// the caller holds it and drops to 2 when it leaves scope. The two messages still in the spool die
// with the spool.
TEST(MessageSpool, OwnsItsPayloadsUntilTakenAndReleasesTheRest) {
    int alive = 0;
    {
        TMessageSpool<std::unique_ptr<TCountedPayload>> spool;
        spool.QueueMessage(1, std::make_unique<TCountedPayload>(alive), false);
        spool.QueueMessage(2, std::make_unique<TCountedPayload>(alive), true);
        spool.QueueMessage(3, std::make_unique<TCountedPayload>(alive), false);
        EXPECT_EQ(alive, 3);
        {
            auto taken = spool.TakeMessage(1, 1);
            ASSERT_TRUE(taken);
            ASSERT_NE(taken->Payload, nullptr);
            EXPECT_EQ(alive, 3); // the taker holds it now
        }
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0); // the two never taken go with the spool
}

} // namespace
} // namespace korvinta
