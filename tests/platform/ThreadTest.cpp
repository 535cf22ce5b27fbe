/*
 * Exercises the thread layer from the main thread of a test program that has no event loop.
 * Threads built by Create start suspended. Calls that a worker hands to the main thread through
 * Synchronize or Queue run only when the main thread serves them, in WaitFor or CheckSynchronize.
 * So each test chooses whether the main thread serves while it waits. The last test pins the
 * process to one processor to check YieldThread and AvailableProcessors.
 */
#include "platform/CrossThread.h"
#include "platform/Exception.h"
#include "platform/YieldThread.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace korvinta {
namespace {

// A thread whose body is given by the test.
class LambdaThread : public TCrossThread {
public:
    // The body receives the thread itself so that it can poll Terminated, which the using
    // declaration makes public.
    explicit LambdaThread(std::function<void(LambdaThread&)> body) : body_(std::move(body)) {}
    using TThread::Terminated;

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
};

TEST(Thread, CreatedSuspendedRunsOnlyAfterStart) {
    std::atomic<bool> ran{false};
    auto thread = Create<LambdaThread>([&](LambdaThread&) { ran = true; });
    // A thread that ran on creation would have set the flag within these 20 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ran.load());
    thread->Start();
    thread->WaitFor();
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(thread->Finished());
}

TEST(Thread, SynchronizeWhileMainWaitsForTheWorkerDoesNotDeadlock) {
    std::vector<bool> onMain;
    auto thread = Create<LambdaThread>([&](LambdaThread&) {
        for (int i = 0; i < 3; ++i) {
            // Synchronize blocks the worker until the main thread runs the call. The main thread
            // is inside WaitFor meanwhile, so WaitFor must serve the call or both threads would
            // wait for ever.
            TThread::Synchronize([&] { onMain.push_back(IsMainThread()); });
        }
    });
    thread->Start();
    thread->WaitFor(); // serves the three requests
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
}

TEST(Thread, ExceptionInsideSynchronizedCallReachesTheCaller) {
    std::string caught;
    auto thread = Create<LambdaThread>([&](LambdaThread&) {
        try {
            // The exception is thrown on the main thread, and the test expects Synchronize to
            // rethrow it in the worker.
            TThread::Synchronize([] { throw Exception("boom on main"); });
        } catch (const Exception& e) {
            caught = e.what();
        }
    });
    thread->Start();
    thread->WaitFor();
    EXPECT_EQ(caught, "boom on main");
}

TEST(Thread, ExceptionEndingExecuteIsKept) {
    auto thread = Create<LambdaThread>([](LambdaThread&) { throw Exception("body failed"); });
    thread->Start();
    thread->WaitFor();
    // WaitFor returns normally, and the exception that ended Execute is kept as an exception_ptr.
    ASSERT_TRUE(thread->FatalException());
    EXPECT_THROW(std::rethrow_exception(thread->FatalException()), Exception);
}

TEST(Thread, SynchronizeOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    // On the main thread the call runs before Synchronize returns, and no worker is involved.
    TThread::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Thread, QueuedCallsRunInOrderAndCanBeCancelled) {
    int owner1 = 0, owner2 = 0;
    std::vector<int> order;
    auto thread = Create<LambdaThread>([&](LambdaThread&) {
        TThread::Queue(&owner1, [&] { order.push_back(1); });
        TThread::Queue(&owner2, [&] { order.push_back(2); });
        TThread::Queue(&owner1, [&] { order.push_back(3); });
    });
    thread->Start();
    // WaitFor would serve the calls; join without serving by polling Finished.
    while (!thread->Finished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // All three calls are queued but not yet run. Removing owner1's calls drops 1 and 3, and
    // CheckSynchronize(0) then runs what is left until it serves nothing, so only 2 runs.
    TThread::RemoveQueuedEvents(&owner1);
    while (CheckSynchronize(0)) {
    }
    // Nothing is left to serve, so WaitFor only joins.
    thread->WaitFor();
    EXPECT_EQ(order, (std::vector<int>{2}));
}

TEST(Thread, QueueAfterShutDownDoesNothing) {
    // While the queue is shut down, Queue drops the call. The flag is reset before the checks so
    // that later tests can still queue.
    TThread::SetQueueShutDown(true);
    bool ran = false;
    TThread::Queue(nullptr, [&] { ran = true; });
    TThread::SetQueueShutDown(false);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(TThread::QueueShutDown());
}

TEST(Thread, CheckSynchronizeWaitsBoundedAndWakesOnRequest) {
    // False means nothing was served.
    EXPECT_FALSE(CheckSynchronize(5)); // nothing pending: returns after the timeout
    std::atomic<bool> wakeCalled{false};
    SetWakeMainThread([&] { wakeCalled = true; });
    bool ran = false;
    auto thread =
        Create<LambdaThread>([&](LambdaThread&) { TThread::Synchronize([&] { ran = true; }); });
    thread->Start();
    // One CheckSynchronize may time out before the request arrives, so it is repeated until the
    // call has run.
    while (!ran) {
        CheckSynchronize(1000);
    }
    thread->WaitFor();
    // Clearing the hook keeps later requests from calling a lambda whose captured locals are gone.
    SetWakeMainThread({});
    EXPECT_TRUE(wakeCalled.load());
}

TEST(Thread, CheckSynchronizeOffTheMainThreadDoesNothing) {
    std::atomic<bool> result{true};
    // Off the main thread, CheckSynchronize serves nothing and reports false.
    auto thread = Create<LambdaThread>([&](LambdaThread&) { result = CheckSynchronize(1); });
    thread->Start();
    thread->WaitFor();
    EXPECT_FALSE(result.load());
}

TEST(Thread, TerminateEndsALoopingBodyAndReleaseWaits) {
    std::atomic<int> loops{0};
    auto thread = Create<LambdaThread>([&](LambdaThread& self) {
        while (!self.Terminated()) {
            ++loops;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    thread->SetPriority(tpTimeCritical); // best effort; must not fail
    thread->Start();
    while (loops.load() == 0) {
        std::this_thread::yield();
    }
    thread.reset(); // BeforeDestruction terminates and waits
    EXPECT_GT(loops.load(), 0);
}

TEST(Thread, NeverStartedThreadIsReleasedCleanly) {
    auto thread = Create<LambdaThread>([](LambdaThread&) {});
    // A thread that was never started gives 0.
    EXPECT_EQ(thread->WaitFor(), 0);
}

TEST(YieldThread, SleepsOneMillisecondOnASingleProcessor) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int firstCpu = 0;
    // Finds the lowest processor in the saved mask. The loop ends because the process runs on at
    // least one processor.
    while (!CPU_ISSET(firstCpu, &saved)) {
        ++firstCpu;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(firstCpu, &one);
    // With one allowed processor, AvailableProcessors must report 1 and YieldThread must sleep at
    // least 1 ms.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(AvailableProcessors(), 1);
    const auto start = std::chrono::steady_clock::now();
    YieldThread();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The saved affinity is restored right after timing, so the remaining checks and later tests
    // run on all processors again.
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_GE(elapsed, std::chrono::milliseconds(1));
    // The count is capped at 32: a mask of 48 processors expects 32, and a mask of 8 expects 8.
    EXPECT_EQ(AvailableProcessors(), CPU_COUNT(&saved) > 32 ? 32 : CPU_COUNT(&saved));
}

} // namespace
} // namespace korvinta
