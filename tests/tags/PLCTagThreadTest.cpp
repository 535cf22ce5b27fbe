#include "tags/PLCTagNumber.h"

#include "platform/ServeMainThread.h"
#include "platform/Thread.h"
#include "ports/CommPort.h"

#include "EventLog.h"
#include "TestDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace korvinta {
namespace {

// Runs a function on a plain thread and joins it without serving the main thread's queue, so
// queued calls stay queued until the test serves them.
void OnOtherThread(const std::function<void()>& fn) {
    std::thread worker(fn);
    worker.join();
}

// Records where the asynchronous notification ran. It keeps the asynchronous values apart from
// the entries, which the synchronous handlers write on the reading thread.
class TThreadedLog : public TEventLog {
public:
    void AsyncOnMain(TObject* /*sender*/, const TArrayOfDouble& value) {
        onMainThread = onMainThread && IsMainThread();
        asyncValues.push_back(value);
    }
    bool onMainThread = true;
};

// A port that is always ready and never used: a driver scans its tags only while it has one.
class TReadyPort : public TCommPortDriver {
public:
    using TCommPortDriver::TCommPortDriver;
    bool CanPerformIO() override { return true; }

protected:
    void ReadPacket(TIOPacket& /*packet*/) override {}
    void WritePacket(TIOPacket& /*packet*/) override {}
    void WriteReadPause() override {}
    bool OpenPort() override { return true; }
    bool ClosePort() override { return true; }
    void PurgeBuffers() override {}
};

class TagThreads : public ::testing::Test {
protected:
    void SetUp() override {
        driver = Create<TTestDriver>(nullptr, 16);
        tag = Create<TPLCTagNumber>(nullptr);
        tag->SetAutoRead(false);
        tag->SetAutoWrite(false);
        tag->SetProtocolDriver(driver.get());
        tag->SetOnAsyncValueChange(TASyncValueChangeNotify::Bind<&TThreadedLog::AsyncOnMain>(&log));
        tag->SetOnValueChange(TNotifyEvent::Bind<&TEventLog::Change>(&log));
    }
    void TearDown() override {
        tag.reset();
        CheckSynchronize(0);
    }

    TThreadedLog log;
    TOwned<TTestDriver> driver;
    TOwned<TPLCTagNumber> tag;
};

TEST_F(TagThreads, ValueChangeIsQueuedForTheMainThread) {
    driver->ScriptRead(ioOk, {7});
    OnOtherThread([this] { tag->Read(); });
    EXPECT_EQ(log.Count("Change"), 1); // the synchronous part ran on the reading thread
    EXPECT_TRUE(log.asyncValues.empty());
    CheckSynchronize(0);
    ASSERT_EQ(log.asyncValues.size(), 1u);
    EXPECT_EQ(log.asyncValues[0], TArrayOfDouble{7});
    EXPECT_TRUE(log.onMainThread);
}

TEST_F(TagThreads, DestroyingTheTagCancelsItsQueuedChanges) {
    driver->ScriptRead(ioOk, {7});
    driver->ScriptRead(ioOk, {8});
    OnOtherThread([this] {
        tag->Read();
        tag->Read();
    });
    tag.reset();
    CheckSynchronize(0);
    EXPECT_TRUE(log.asyncValues.empty());
    EXPECT_EQ(log.Count("Change"), 2);
}

TEST_F(TagThreads, ShutDownQueueSkipsOnlyTheAsynchronousPart) {
    TThread::SetQueueShutDown(true);
    driver->ScriptRead(ioOk, {7});
    OnOtherThread([this] { tag->Read(); });
    TThread::SetQueueShutDown(false);
    CheckSynchronize(0);
    EXPECT_TRUE(log.asyncValues.empty());
    EXPECT_EQ(log.Count("Change"), 1);
    EXPECT_EQ(tag->Value(), 7);
}

TEST_F(TagThreads, QueuedWriteGoesThroughTheDriverThreads) {
    tag->SetAutoWrite(true);
    tag->SetTagType(pttLongInt);
    tag->SetValue(131073);
    EXPECT_TRUE(tag->Modified());
    ASSERT_TRUE(ServeUntil([this] { return tag->LastASyncWriteStatus() != ioNone; }));
    EXPECT_EQ(tag->LastASyncWriteStatus(), ioOk);
    EXPECT_EQ(tag->CommWritesOk(), 1u);
    EXPECT_EQ(tag->Value(), 131073);
    EXPECT_FALSE(tag->Modified());
    const auto writes = driver->Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_FALSE(writes[0].Sync);
    EXPECT_EQ(writes[0].Values, (TArrayOfDouble{1, 2}));
}

TEST_F(TagThreads, QueuedReadDeliversTheCachedValues) {
    const TDateTime stamp = EncodeDateTime(2024, 6, 1, 8, 0, 0, 0);
    driver->SetCached(ioOk, {0xFFFE}, stamp);
    tag->SetTagType(pttSmallInt);
    tag->ScanRead(); // AutoRead off: nothing is asked
    tag->SetAutoRead(true);
    tag->ScanRead();
    ASSERT_TRUE(ServeUntil([this] { return tag->LastASyncReadStatus() != ioNone; }));
    EXPECT_EQ(tag->LastASyncReadStatus(), ioOk);
    EXPECT_EQ(tag->Value(), -2);
    EXPECT_EQ(tag->ValueTimestamp(), stamp);
    EXPECT_EQ(tag->CommReadsOK(), 1u);
}

TEST_F(TagThreads, RegisteredTagIsScannedUntilItGoes) {
    auto port = Create<TReadyPort>(nullptr);
    driver->SetCommunicationPort(port.get());
    driver->SetScanAttachedTags(true);
    driver->SetCached(ioOk, {5}, Now());
    tag->SetRefreshTime(5);
    tag->SetAutoRead(true);
    ASSERT_TRUE(ServeUntil([this] { return tag->CommReadsOK() >= 3; }));
    EXPECT_EQ(tag->Value(), 5);
    EXPECT_EQ(tag->LastASyncReadStatus(), ioOk);
    // Address changes and destruction while the driver keeps scanning.
    for (std::uint32_t address = 0; address < 20; ++address) {
        tag->SetMemAddress(address);
        CheckSynchronize(1);
    }
    tag.reset();
    CheckSynchronize(20);
    EXPECT_EQ(driver->TagCount(), 0);
    driver.reset();
}

// The polling thread's use: per register MemAddress and TagType, a synchronous Read and the
// value; or a local assignment followed by a synchronous Write.
class TPoller : public TThread {
public:
    TPoller(TPLCTagNumber& tag, int registers) : tag_(tag), registers_(registers) {}
    std::vector<double> values;
    std::vector<TProtocolIOResult> readStatus, writeStatus;

protected:
    void Execute() override {
        for (int address = 0; address < registers_; ++address) {
            tag_.SetMemAddress(static_cast<std::uint32_t>(address));
            tag_.SetTagType(address % 2 == 0 ? pttByte : pttSmallInt);
            tag_.Read();
            values.push_back(tag_.Value());
            readStatus.push_back(tag_.LastSyncReadStatus());
        }
        tag_.SetMemAddress(100);
        tag_.SetTagType(pttWord);
        tag_.SetValue(600);
        tag_.Write();
        writeStatus.push_back(tag_.LastSyncWriteStatus());
    }

private:
    TPLCTagNumber& tag_;
    int registers_;
};

TEST_F(TagThreads, PollingThreadReadsAndWritesSynchronously) {
    const int registers = 40;
    for (int i = 0; i < registers; ++i) {
        driver->ScriptRead(i == 7 ? ioTimeOut : ioOk, {static_cast<double>(0xFF00 + i)});
    }
    auto poller = Create<TPoller>(*tag, registers);
    poller->Start();
    poller->WaitFor(); // serves the queued value changes meanwhile
    CheckSynchronize(0);
    ASSERT_EQ(poller->values.size(), static_cast<std::size_t>(registers));
    EXPECT_EQ(poller->values[0], 0x00);                 // low byte
    EXPECT_EQ(poller->values[1], std::int16_t(0xFF01)); // signed
    EXPECT_EQ(poller->values[7], std::int16_t(0xFF06)); // the failed read kept the last items
    EXPECT_EQ(poller->readStatus[7], ioTimeOut);
    EXPECT_EQ(poller->readStatus[8], ioOk);
    EXPECT_EQ(poller->writeStatus, std::vector<TProtocolIOResult>{ioOk});
    EXPECT_EQ(driver->Writes().back().Values, TArrayOfDouble{600});
    EXPECT_EQ(driver->Writes().back().Rec.Address, 100);
    EXPECT_EQ(tag->CommReadsOK(), static_cast<std::uint32_t>(registers - 1));
    EXPECT_EQ(tag->CommReadErrors(), 1u);
    EXPECT_TRUE(log.onMainThread);
    EXPECT_FALSE(log.asyncValues.empty());
}

} // namespace
} // namespace korvinta
