/*
 * Exercises TCrossEvent through what WaitFor returns. A manual-reset event stays signaled across
 * waits until ResetEvent, while an auto-reset event is consumed by the wait that sees it. A
 * SetEvent from another thread releases an INFINITE wait and every waiter of a manual event. The
 * waits show that the constructor's first flag picks manual reset and the second the initial
 * state.
 */
#include "platform/CrossEvent.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvinta {
namespace {

TEST(CrossEvent, WaitResults) {
    // Manual reset and initially set, so zero-millisecond waits return wrSignaled at once.
    TCrossEvent manual(true, true);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled); // manual reset stays set
    EXPECT_TRUE(manual.ResetEvent());
    EXPECT_EQ(manual.WaitFor(5), wrTimeout);

    TCrossEvent automatic(false, false);
    EXPECT_EQ(automatic.WaitFor(1), wrTimeout);
    EXPECT_TRUE(automatic.SetEvent());
    EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
    EXPECT_EQ(automatic.WaitFor(1), wrTimeout); // the wait consumed it
}

TEST(CrossEvent, SetFromAnotherThreadReleasesAnUnlimitedWait) {
    TCrossEvent event(true, false);
    std::thread setter([&] {
        // The sleep gives the main thread time to block in WaitFor before the set arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        event.SetEvent();
    });
    EXPECT_EQ(event.WaitFor(INFINITE), wrSignaled);
    setter.join();
}

TEST(CrossEvent, ManualEventReleasesAllWaiters) {
    TCrossEvent event(true, false);
    std::atomic<int> released{0};
    // Each thread adds 1 only on wrSignaled; a 5 s timeout adds 0, so a single release would leave
    // the count at 1.
    std::thread a([&] { released += event.WaitFor(5000) == wrSignaled; });
    std::thread b([&] { released += event.WaitFor(5000) == wrSignaled; });
    event.SetEvent();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
}

} // namespace
} // namespace korvinta
