/*
 * Tests the background side of the driver. Queued ScanWrite and ScanRead requests run on the scan
 * thread, and their results reach the tag on the main thread. Due registered tags receive cached
 * values. Failures in DeviceWrite or ScanStep become results or are dropped while scanning goes
 * on. Results for tags that were unregistered or destroyed are not delivered. TPendingMainRequest
 * lets a test catch a delivery waiting for the main thread and change things before it is served.
 * TScanUpdate, AwaitThreadEnd and TScanThread are also tested on their own.
 */
#include "drivers/ScanThread.h"
#include "drivers/ScanUpdate.h"
#include "drivers/ThreadEnd.h"
#include "platform/CrossEvent.h"
#include "platform/Exception.h"

#include "DriverTestSupport.h"
#include "TestDriver.h"
#include "TestTag.h"
#include "platform/ServeMainThread.h"
#include "ports/ScriptedPort.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

namespace korvinta {
namespace {

// Same setup as the ProtocolDriver fixture: an active scripted port bound to a fresh driver.
class ScanThreads : public ::testing::Test {
protected:
    void SetUp() override {
        port->SetActive(true);
        driver->SetCommunicationPort(port.get());
    }

    TOwned<TScriptedPort> port = Create<TScriptedPort>(nullptr);
    TOwned<TTestDriver> driver = Create<TTestDriver>(nullptr);
};

// The first queued write gets number 1. DeviceWrite runs on another thread with sync false, and
// the result arrives on the main thread with offset 1 and the written values.
TEST_F(ScanThreads, AQueuedWriteRunsOnTheScanThreadAndItsResultReachesTheTagOnTheMainThread) {
    TTestTag tag(3, 2);
    tag.SetDriver(driver.get(), false);
    EXPECT_EQ(driver->ScanWrite(tag.Record(1), {4, 5}), 1u);
    ASSERT_TRUE(ServeUntil([&] { return tag.Log->Count(tcScanWrite) == 1; }));

    const TReceived received = tag.Log->List().at(0);
    EXPECT_EQ(received.Result, ioOk);
    EXPECT_EQ(received.Values, (TArrayOfDouble{4, 5}));
    EXPECT_EQ(received.OffSet, 1);
    EXPECT_TRUE(received.OnMainThread);
    EXPECT_FALSE(driver->LastWriteSync);
    EXPECT_NE(driver->LastWriteThread.load(), std::this_thread::get_id());
    EXPECT_EQ(port->Written(), (std::vector<BYTES>{{'W', 3, 4, 5}}));
}

// A queued read is served by FetchCachedValues: size 2 gives two copies of 42, and no device read
// or frame happens.
TEST_F(ScanThreads, AQueuedReadDeliversTheCachedValuesOnTheMainThread) {
    TTestTag tag(6, 2);
    tag.SetDriver(driver.get(), false);
    driver->CachedValue = 42;
    EXPECT_EQ(driver->ScanRead(tag.Record(1)), 1u);
    ASSERT_TRUE(ServeUntil([&] { return tag.Log->Count(tcScanRead) == 1; }));

    const TReceived received = tag.Log->List().at(0);
    EXPECT_EQ(received.Result, ioOk);
    EXPECT_EQ(received.Values, (TArrayOfDouble{42, 42}));
    EXPECT_EQ(received.OffSet, 1);
    EXPECT_TRUE(received.OnMainThread);
    EXPECT_EQ(driver->DeviceReads, 0); // served from the cache
    EXPECT_TRUE(port->Written().empty());
}

// A DeviceWrite that throws reaches the tag as ioDriverError. The next write succeeds, so the scan
// thread kept serving the queue.
TEST_F(ScanThreads, AWriteThatFailsInsideTheDriverStillReportsToTheTag) {
    TTestTag tag(1, 1);
    tag.SetDriver(driver.get(), false);
    driver->ThrowInDeviceWrite = true;
    driver->ScanWrite(tag.Record(), {1});
    ASSERT_TRUE(ServeUntil([&] { return tag.Log->Count(tcScanWrite) == 1; }));
    EXPECT_EQ(tag.Log->List().at(0).Result, ioDriverError);

    driver->ThrowInDeviceWrite = false;
    driver->ScanWrite(tag.Record(), {2});
    ASSERT_TRUE(ServeUntil([&] { return tag.Log->Count(tcScanWrite) == 2; }));
    EXPECT_EQ(tag.Log->List().at(1).Result, ioOk);
}

// ScanStep counts before it throws, so a rising ScanSteps shows the thread keeps calling it after
// every failure.
TEST_F(ScanThreads, FailingScanStepsAreDroppedAndScanningGoesOn) {
    TTestTag tag(1, 1);
    tag.SetDriver(driver.get(), true); // something to scan
    driver->ThrowInScanStep = true;
    const int steps = driver->ScanSteps;
    EXPECT_TRUE(ServeUntil([&] { return driver->ScanSteps > steps + 5; }));
}

// A scan remainder of 0 keeps the tag due on every cycle, and the 20 ms sleep in the callback sets
// a floor for the measured average update time. That average starts at 0.0 before anything is
// delivered.
TEST_F(ScanThreads, DueRegisteredTagsGetTheirCachedValuesOnTheMainThread) {
    TTestTag tag(2, 1);
    tag.RemainingByScan = 0;
    driver->CachedValue = 7;
    // Each delivery takes the main thread at least 20 ms.
    tag.OnResult = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    EXPECT_EQ(driver->AvgTagUpdateTime(), 0.0);
    tag.SetDriver(driver.get(), true);
    ASSERT_TRUE(ServeUntil([&] { return tag.Log->Count(tcScanRead) >= 2; }));

    const TReceived received = tag.Log->List().at(0);
    EXPECT_EQ(received.Result, ioOk);
    EXPECT_EQ(received.Values, (TArrayOfDouble{7}));
    EXPECT_EQ(received.OffSet, 0);
    EXPECT_TRUE(received.OnMainThread);
    EXPECT_GE(driver->AvgTagUpdateTime(), 20.0);
    tag.SetDriver(nullptr, false);
}

// Both tags are due. While their delivery waits for the main thread, gone is unregistered. After
// serving, kept receives reads and gone receives none.
TEST_F(ScanThreads, ADeliveryForATagUnregisteredMeanwhileIsSkipped) {
    TTestTag gone(1, 1);
    TTestTag kept(2, 1);
    gone.RemainingByScan = 0;
    kept.RemainingByScan = 0;
    TPendingMainRequest pending;
    gone.SetDriver(driver.get(), true);
    kept.SetDriver(driver.get(), true);
    ASSERT_TRUE(pending.Wait()); // a delivery of due tags waits for the main thread

    gone.SetDriver(nullptr, false);
    ASSERT_TRUE(ServeUntil([&] { return kept.Log->Count(tcScanRead) >= 2; }));
    EXPECT_EQ(gone.Log->Count(tcScanRead), 0u);
    kept.SetDriver(nullptr, false);
}

// The doomed tag is destroyed while its two results wait in the queue ahead of kept's. Kept's
// results arriving shows the earlier ones were passed over. doomedLog stays alive through the
// shared_ptr, and DeviceWrites of 2 shows both writes still reached the device.
TEST_F(ScanThreads, ResultsForATagDestroyedMeanwhileAreDropped) {
    auto doomed = std::make_unique<TTestTag>(1, 1);
    TTestTag kept(2, 1);
    doomed->SetDriver(driver.get(), false);
    kept.SetDriver(driver.get(), false);
    const std::shared_ptr<TReceivedLog> doomedLog = doomed->Log;

    TPendingMainRequest pending;
    driver->ScanWrite(doomed->Record(), {1});
    driver->ScanRead(doomed->Record());
    // Results come in the order their requests were queued, so these come last.
    driver->ScanWrite(kept.Record(), {2});
    driver->ScanRead(kept.Record());
    ASSERT_TRUE(pending.Wait());

    doomed.reset();
    ASSERT_TRUE(ServeUntil(
        [&] { return kept.Log->Count(tcScanWrite) == 1 && kept.Log->Count(tcScanRead) == 1; }));
    EXPECT_TRUE(doomedLog->List().empty());
    EXPECT_EQ(driver->DeviceWrites, 2); // the write itself was not cancelled
}

// The driver is destroyed with one delivery waiting and six more requests queued. Whatever the tag
// did receive must have arrived on the main thread.
TEST_F(ScanThreads, DestroyingTheDriverWhileADeliveryWaitsForTheMainThreadCompletes) {
    TTestTag tag(1, 1);
    tag.SetDriver(driver.get(), false);
    TPendingMainRequest pending;
    driver->ScanWrite(tag.Record(), {1});
    ASSERT_TRUE(pending.Wait());
    // More requests that will never be served; they must not leak.
    for (int i = 0; i < 3; ++i) {
        driver->ScanRead(tag.Record());
        driver->ScanWrite(tag.Record(), {2});
    }

    driver.reset(); // serves the waiting delivery while it stops the threads
    EXPECT_EQ(tag.Driver(), nullptr);
    for (const TReceived& received : tag.Log->List()) {
        EXPECT_TRUE(received.OnMainThread);
    }
}

// The sender passed to ScanStep is the TScanThread that runs it.
TEST_F(ScanThreads, ScanStepsRunOnTheScanThreadWithTheThreadAsSender) {
    TTestTag tag(1, 1);
    tag.SetDriver(driver.get(), true); // something to scan
    const int steps = driver->ScanSteps;
    ASSERT_TRUE(ServeUntil([&] { return driver->ScanSteps > steps + 3; }));
    EXPECT_NE(dynamic_cast<const TScanThread*>(driver->LastScanSender.load()), nullptr);
}

// Creating a TScanUpdate with an owner that is not a protocol driver throws.
TEST(ScanUpdate, ItsOwnerMustBeAProtocolDriver) {
    TComponent owner(nullptr);
    EXPECT_EQ(
        ThrownMessage<Exception>([&] { Create<TScanUpdate>(TAverageTimeCallback{}, &owner); }),
        "The component owner of the update thread must be a protocol driver!");
}

// With no multi-value source set, a queued read still reaches the tag, as ioDriverError on the
// main thread with its offset 1.
TEST(ScanUpdate, AReadWithoutAValueSourceIsDeliveredAsADriverError) {
    auto driver = Create<TTestDriver>(nullptr);
    auto update = Create<TScanUpdate>(TAverageTimeCallback{}, driver.get());
    update->Start();
    TTestTag tag(1, 2);
    update->ScanRead(tag.Record(1));
    ASSERT_TRUE(ServeUntil([&] { return tag.Log->Count(tcScanRead) == 1; }));
    const TReceived received = tag.Log->List().at(0);
    EXPECT_EQ(received.Result, ioDriverError);
    EXPECT_EQ(received.OffSet, 1);
    EXPECT_TRUE(received.OnMainThread);
}

// The source always returns the largest 32-bit value, so the update thread would sleep almost
// indefinitely. The test finishes only if the read queued during the first cycle is served without
// waiting out that pause.
TEST(ScanUpdate, AReadQueuedWhileACycleRunsIsServedWithoutWaitingOutThePause) {
    // Nothing is due for a very long time; during the first cycle a read arrives.
    struct TLongPause {
        TScanUpdate* update = nullptr;
        TTagRec read;
        int cycles = 0; // the update thread's own
        std::int32_t Values(TArrayOfScanUpdateRec& /*due*/) {
            // cycles++ == 0 holds only on the first call, so exactly one read is queued.
            if (cycles++ == 0) {
                update->ScanRead(read);
            }
            return std::numeric_limits<std::int32_t>::max();
        }
    };
    auto driver = Create<TTestDriver>(nullptr);
    TTestTag tag(1, 1);
    TLongPause source;
    auto update = Create<TScanUpdate>(TAverageTimeCallback{}, driver.get());
    source.update = update.get();
    source.read = tag.Record();
    update->SetMultiValueSource(TGetMultipleValues::Bind<&TLongPause::Values>(&source));
    update->Start();
    EXPECT_TRUE(ServeUntil([&] { return tag.Log->Count(tcScanRead) == 1; }));
}

// Execute throws at once, so the ended event is never set. AwaitThreadEnd must still return
// because the thread finished, and FatalException holds the error.
TEST(ThreadEnd, AThreadWhoseExecuteRaisedIsNotWaitedForForEver) {
    class TFailing : public TCrossThread {
    protected:
        void Execute() override { throw std::runtime_error("failed before its end"); }
    };
    auto thread = Create<TFailing>();
    TCrossEvent ended(true, false); // never set: Execute did not get that far
    thread->Start();
    AwaitThreadEnd(*thread, ended);
    EXPECT_TRUE(thread->Finished());
    EXPECT_NE(thread->FatalException(), nullptr);
}

// Queueing a write before Start throws.
TEST(ScanThread, AWriteForAThreadThatNeverStartedIsRefused) {
    auto thread = Create<TScanThread>(nullptr);
    EXPECT_EQ(
        ThrownMessage<Exception>([&] { thread->ScanWrite(std::make_unique<TQueuedWrite>()); }),
        "The thread is suspended?");
}

// Without an update thread, each queued write is passed to the bound write procedure. Two queued
// writes bring the counter to 2.
TEST(ScanThread, WritesWithoutAnUpdateThreadAreExecutedAndFreed) {
    std::atomic<int> writes{0};
    struct TWriter {
        std::atomic<int>& count;
        TProtocolIOResult Write(const TTagRec&, const TArrayOfDouble&) {
            ++count;
            return ioOk;
        }
    } writer{writes};
    auto thread = Create<TScanThread>(nullptr);
    thread->SetWriteProc(TScanWriteProc::Bind<&TWriter::Write>(&writer));
    thread->Start();
    thread->WaitStarted();
    thread->ScanWrite(std::make_unique<TQueuedWrite>());
    thread->ScanWrite(std::make_unique<TQueuedWrite>());
    EXPECT_TRUE(ServeUntil([&] { return writes == 2; }));
}

} // namespace
} // namespace korvinta
