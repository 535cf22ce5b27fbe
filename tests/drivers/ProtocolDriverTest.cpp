/*
 * Tests TProtocolDriver through TTestDriver, which runs a toy protocol over a TScriptedPort, with
 * TTestTag objects logging every callback they receive. The fixture gives each test a fresh port
 * and driver and binds them in SetUp. The tests then run direct reads and writes, queued scan
 * requests, tag registration, port binding and teardown. They check the frames the port saw, the
 * driver's counters and each tag's log. Several checks repeat a call on another thread to show
 * that an earlier call released its locks, and ServeUntil waits for conditions that depend on
 * main-thread work.
 */
#include "platform/Exception.h"

#include "DriverTestSupport.h"
#include "TestDriver.h"
#include "TestTag.h"
#include "platform/ServeMainThread.h"
#include "ports/ScriptedPort.h"

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <thread>

namespace korvinta {
namespace {

class ProtocolDriver : public ::testing::Test {
protected:
    // Activates the port before binding it, so the first request in every test finds a usable
    // port; tests that need no port or an inactive one change this themselves.
    void SetUp() override {
        port->SetActive(true);
        driver->SetCommunicationPort(port.get());
    }

    // Runs fn on a thread of its own and waits for it.
    static void OnOtherThread(const std::function<void()>& fn) { std::thread(fn).join(); }

    // The port is declared first, so the driver is destroyed before it; tests that reset either
    // one early check that the other side is told.
    TOwned<TScriptedPort> port = Create<TScriptedPort>(nullptr);
    TOwned<TTestDriver> driver = Create<TTestDriver>(nullptr);
};

// Address 8 and size 2 give the frame 'R', 8, 2, and the scripted reply 5, 6 becomes the two
// values. The read runs on a non-main thread and the callback reports OnMainThread false, so a
// direct read delivers its result on the caller's thread.
TEST_F(ProtocolDriver, ReadRunsOnTheCallingThreadAndHandsTheValuesToTheCallback) {
    TTestTag tag(8, 2);
    port->StandingReply = {5, 6};
    OnOtherThread([&] { driver->Read(tag.Record(1)); });

    EXPECT_EQ(port->Written(), (std::vector<BYTES>{{'R', 8, 2}}));
    const auto received = tag.Log->List();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Command, tcRead);
    EXPECT_EQ(received[0].Result, ioOk);
    EXPECT_EQ(received[0].Values, (TArrayOfDouble{5, 6}));
    // tag.Record(1) puts 1 into OffSet and TagOffSet, and the callback passes it back unchanged.
    EXPECT_EQ(received[0].OffSet, 1);
    EXPECT_FALSE(received[0].OnMainThread);
}

// With CallBack cleared, the driver still performs one device read and sends one frame; the empty
// log shows nothing was called back.
TEST_F(ProtocolDriver, ReadWithoutACallbackStillDoesTheIO) {
    TTestTag tag(3, 1);
    TTagRec rec = tag.Record();
    rec.CallBack = {};
    port->StandingReply = {1};
    driver->Read(rec);
    EXPECT_EQ(driver->DeviceReads, 1);
    EXPECT_EQ(port->Written().size(), 1u);
    EXPECT_TRUE(tag.Log->List().empty());
}

// The frame is 'W', the address 4, then one byte per value: 7, 9. LastWriteSync true marks this as
// a direct write; a queued ScanWrite reaches DeviceWrite with sync false.
TEST_F(ProtocolDriver, WriteHandsBackTheWrittenValues) {
    TTestTag tag(4, 2);
    driver->Write(tag.Record(), {7, 9});
    EXPECT_EQ(port->Written(), (std::vector<BYTES>{{'W', 4, 7, 9}}));
    EXPECT_TRUE(driver->LastWriteSync);
    const auto received = tag.Log->List();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Command, tcWrite);
    EXPECT_EQ(received[0].Result, ioOk);
    EXPECT_EQ(received[0].Values, (TArrayOfDouble{7, 9}));
}

TEST_F(ProtocolDriver, ReadOnlyRefusesEveryWriteWithoutTouchingTheDevice) {
    TTestTag tag(4, 2);
    driver->SetReadOnly(true);
    EXPECT_TRUE(driver->ReadOnly());

    // Three write paths are refused without touching the device. Write reports ioReadOnlyProtocol
    // through the callback, with its values and offset. ScanWrite returns request number 0.
    // LockedScanWrite returns the result code itself.
    driver->Write(tag.Record(2), {1, 2});
    EXPECT_EQ(driver->ScanWrite(tag.Record(), {3}), 0u);
    EXPECT_EQ(driver->LockedScanWrite(tag.Record(), {4}), ioReadOnlyProtocol);

    EXPECT_EQ(driver->DeviceWrites, 0);
    EXPECT_TRUE(port->Written().empty());
    const auto received = tag.Log->List();
    // Only two callbacks are logged for the three refused calls: the tcWrite one, and one
    // tcScanWrite refusal.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].Command, tcWrite);
    EXPECT_EQ(received[0].Result, ioReadOnlyProtocol);
    EXPECT_EQ(received[0].Values, (TArrayOfDouble{1, 2}));
    EXPECT_EQ(received[0].OffSet, 2);
    EXPECT_EQ(received[1].Command, tcScanWrite);
    EXPECT_EQ(received[1].Result, ioReadOnlyProtocol);

    // Reading is not affected.
    port->StandingReply = {8, 8};
    driver->Read(tag.Record());
    EXPECT_EQ(tag.Log->List().back().Result, ioOk);

    // Clears ReadOnly from another thread and then writes here, so the setting must be seen across
    // threads. DeviceWrites moving from 0 to 1 shows writes reach the device again.
    OnOtherThread([&] { driver->SetReadOnly(false); });
    EXPECT_FALSE(driver->ReadOnly());
    driver->Write(tag.Record(), {5, 6});
    EXPECT_EQ(tag.Log->List().back().Result, ioOk);
    EXPECT_EQ(driver->DeviceWrites, 1);
}

// An exception from DeviceRead and one from the tag's callback both propagate out of Read. In the
// first case the tag gets no callback at all.
TEST_F(ProtocolDriver, AnExceptionInTheDeviceOrTheCallbackLeavesTheDriverFree) {
    TTestTag tag(1, 1);
    port->StandingReply = {1};
    driver->ThrowInDeviceRead = true;
    EXPECT_THROW(driver->Read(tag.Record()), std::runtime_error);
    EXPECT_TRUE(tag.Log->List().empty()); // no callback when the device raised
    driver->ThrowInDeviceRead = false;

    // OnResult runs after TagCommandCallBack has added its log entry, so this read is logged even
    // though it throws.
    tag.OnResult = [] { throw std::runtime_error("tag failed"); };
    EXPECT_THROW(driver->Read(tag.Record()), std::runtime_error);
    tag.OnResult = nullptr;

    // Another thread gets the driver (both locks were released), and scanning goes on (the gate
    // was opened again).
    OnOtherThread([&] { driver->Write(tag.Record(), {2}); });
    EXPECT_EQ(tag.Log->List().back().Result, ioOk);
    TTestTag scanned(2, 1);
    // Registering with autoRead gives the scan thread a tag to work on. More than two further scan
    // steps show the scan did not stop.
    scanned.SetDriver(driver.get(), true); // something to scan
    const int steps = driver->ScanSteps;
    EXPECT_TRUE(ServeUntil([&] { return driver->ScanSteps > steps + 2; }));
}

// DuringRead runs while the port is inside its read. It starts LockedFetchValues on another thread
// and waits up to 10 seconds. The fetch can finish only if the data lock is not held, which
// DeviceRead arranges by passing LeaveDataLock and EnterDataLock to ExecuteIOCommand. Otherwise
// fetched stays false.
TEST_F(ProtocolDriver, TheDataLockIsFreeWhileThePortDoesTheIO) {
    TTestTag tag(1, 1);
    std::atomic<bool> fetched{false};
    port->StandingReply = {1};
    port->DuringRead = [&] {
        auto fetch = std::async(std::launch::async, [&] {
            TScanReadRec values;
            driver->LockedFetchValues(tag.Record(), values);
        });
        fetched = fetch.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    driver->Read(tag.Record());
    EXPECT_TRUE(fetched);
    EXPECT_EQ(tag.Log->List().at(0).Result, ioOk);
}

// Reads and writes each have their own counter, and the first request of each is numbered 1. Reads
// get 1, 2, 3 while the interleaved writes get 1, 2.
TEST_F(ProtocolDriver, RequestNumbersCountUpSeparatelyAndWrap) {
    TTestTag tag(1, 1);
    tag.SetDriver(driver.get(), false);
    EXPECT_EQ(driver->ScanRead(tag.Record()), 1u);
    EXPECT_EQ(driver->ScanRead(tag.Record()), 2u);
    EXPECT_EQ(driver->ScanWrite(tag.Record(), {1}), 1u);
    EXPECT_EQ(driver->ScanRead(tag.Record()), 3u);
    EXPECT_EQ(driver->ScanWrite(tag.Record(), {1}), 2u);

    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    // Sets the read counter to max-1 and the write counter to max. The next read returns max, then
    // 0, then 1. The next write wraps straight to 0, then 1.
    driver->SetRequestCounters(max - 1, max);
    EXPECT_EQ(driver->ScanRead(tag.Record()), max);
    EXPECT_EQ(driver->ScanRead(tag.Record()), 0u);
    EXPECT_EQ(driver->ScanRead(tag.Record()), 1u);
    EXPECT_EQ(driver->ScanWrite(tag.Record(), {1}), 0u);
    EXPECT_EQ(driver->ScanWrite(tag.Record(), {1}), 1u);
}

// Between BeginLoading and Loaded, both queueing calls return 0. The first read afterwards is
// numbered 1, so the refused calls used no number.
TEST_F(ProtocolDriver, NothingIsQueuedWhileLoadingOrBeingDestroyed) {
    TTestTag tag(1, 1);
    driver->BeginLoading();
    EXPECT_EQ(driver->ScanRead(tag.Record()), 0u);
    EXPECT_EQ(driver->ScanWrite(tag.Record(), {1}), 0u);
    driver->Loaded();
    EXPECT_EQ(driver->ScanRead(tag.Record()), 1u);

    std::uint32_t read = 99;
    std::uint32_t write = 99;
    // OnDestroy runs in TTestDriver's destructor body, so these calls reach a driver already being
    // torn down. Both must return 0, and no tcScanWrite result may reach the tag.
    driver->OnDestroy = [&](TTestDriver& d) {
        read = d.ScanRead(tag.Record());
        write = d.ScanWrite(tag.Record(), {1});
    };
    driver.reset();
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(write, 0u);
    EXPECT_EQ(tag.Log->Count(tcScanWrite), 0u);
}

// A component without IScanableTagInterface and a null pointer are refused with the same message,
// and the tag count stays 0.
TEST_F(ProtocolDriver, RegistrationNeedsAScanableTagAndRefusesDuplicates) {
    TComponent plain(nullptr);
    EXPECT_EQ(ThrownMessage<Exception>([&] { driver->RegisterTag(&plain); }),
              "The IScanableTagInterface Interface isn't supported!");
    EXPECT_EQ(ThrownMessage<Exception>([&] { driver->RegisterTag(nullptr); }),
              "The IScanableTagInterface Interface isn't supported!");
    EXPECT_EQ(driver->TagCount(), 0);

    TTestTag a(1, 1);
    TTestTag b(2, 1);
    a.SetDriver(driver.get(), true);
    b.SetDriver(driver.get(), true);
    EXPECT_TRUE(a.IsScanValid()); // this driver scans what it registers
    EXPECT_EQ(ThrownMessage<Exception>([&] { driver->RegisterTag(&a); }),
              "This Tag already linked with this protocol driver!");
    // Tags keeps registration order, and any index outside 0..TagCount()-1, including negative
    // ones, throws std::out_of_range.
    ASSERT_EQ(driver->TagCount(), 2);
    EXPECT_EQ(driver->Tags(0), &a);
    EXPECT_EQ(driver->Tags(1), &b);
    EXPECT_EQ(ThrownMessage<std::out_of_range>([&] { driver->Tags(2); }), "Out of bounds!");
    EXPECT_EQ(ThrownMessage<std::out_of_range>([&] { driver->Tags(-1); }), "Out of bounds!");

    // The failed registration released the driver.
    OnOtherThread([&] { driver->Write(a.Record(), {1}); });
    EXPECT_EQ(a.Log->List().back().Result, ioOk);

    driver->UnregisterTag(&plain); // not registered: nothing happens
    EXPECT_EQ(driver->TagCount(), 2);
    // Unregistering removes the tag and also clears its scan-valid flag; b stays registered.
    driver->UnregisterTag(&a);
    EXPECT_FALSE(driver->HasTag(&a));
    EXPECT_TRUE(driver->HasTag(&b));
    EXPECT_FALSE(a.IsScanValid());
    EXPECT_EQ(driver->TagCount(), 1);
}

TEST_F(ProtocolDriver, DestroyingTheDriverLeavesEveryTagWithoutIt) {
    TTestTag a(1, 1);
    TTestTag b(2, 1);
    TTestTag bound(3, 1); // knows the driver but is not registered
    a.SetDriver(driver.get(), true);
    b.SetDriver(driver.get(), true);
    bound.SetDriver(driver.get(), false);
    // SetDriver calls ForgetDriver first, so Forgotten has already moved. Destroying the driver
    // must add exactly one more.
    const int forgotten = a.Forgotten;

    // The registered tags and the one bound only through FreeNotification all lose their driver
    // pointer, and the registered ones lose scan validity.
    driver.reset();
    EXPECT_EQ(a.Driver(), nullptr);
    EXPECT_EQ(b.Driver(), nullptr);
    EXPECT_EQ(bound.Driver(), nullptr);
    EXPECT_EQ(a.Forgotten, forgotten + 1);
    EXPECT_FALSE(a.IsScanValid());
    EXPECT_FALSE(b.IsScanValid());
}

// GetMultipleValues returns how many milliseconds the update thread should sleep, and fills due
// with the tags to deliver now.
TEST_F(ProtocolDriver, GetMultipleValuesTellsTheUpdateThreadHowLongToSleep) {
    TArrayOfScanUpdateRec due;
    // Without a usable port, or without a tag to deliver, it sleeps until woken.
    driver->SetCommunicationPort(nullptr);
    EXPECT_EQ(driver->GetMultipleValues(due), NothingDue);
    driver->SetCommunicationPort(port.get());
    port->SetActive(false);
    EXPECT_EQ(driver->GetMultipleValues(due), NothingDue);
    port->SetActive(true);
    EXPECT_EQ(driver->GetMultipleValues(due), NothingDue);
    EXPECT_TRUE(due.empty());

    TTestTag slow(1, 1);
    TTestTag fast(2, 1);
    slow.RemainingByScan = 300;
    fast.RemainingByScan = 120;
    slow.SetDriver(driver.get(), true);
    fast.SetDriver(driver.get(), true);
    // Scan-time remainders of 300 and 120 give the smaller, 120; nothing is due yet, so due stays
    // empty.
    EXPECT_EQ(driver->GetMultipleValues(due), 120);
    EXPECT_TRUE(due.empty());

    // The other clock decides with ReadSomethingAlways.
    slow.RemainingByValue = 80;
    fast.RemainingByValue = 90;
    driver->SetReadSomethingAlways(true);
    // With ReadSomethingAlways set, the value-time remainders decide: the smaller of 80 and 90
    // gives 80.
    EXPECT_EQ(driver->GetMultipleValues(due), 80);
    driver->SetReadSomethingAlways(false);

    // A tag that is not scan-valid is not looked at.
    fast.SetScanValid(false);
    // With fast skipped, only slow's 300 is left.
    EXPECT_EQ(driver->GetMultipleValues(due), 300);
    fast.SetScanValid(true);

    TTestTag now(7, 3);
    now.RemainingByScan = 0;
    now.SetDriver(driver.get(), true);
    driver->CachedValue = 4;
    // A remainder of 0 makes the tag due. The call returns 0, and the tag's entry carries its
    // callback and three copies of CachedValue, because the tag's size is 3.
    EXPECT_EQ(driver->GetMultipleValues(due), 0);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].CallBack, now.Record().CallBack);
    EXPECT_EQ(due[0].Values, (TArrayOfDouble{4, 4, 4}));
    EXPECT_EQ(due[0].LastResult, ioOk);

    // A remainder one past the largest 32-bit value cannot be returned and throws
    // std::out_of_range.
    now.RemainingByScan = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    EXPECT_THROW(driver->GetMultipleValues(due), std::out_of_range);
}

TEST_F(ProtocolDriver, SettingThePortReleasesTheOldPortsLockOnlyIfTheDriverHoldsIt) {
    // The lock holder is identified by DriverID. Re-setting the same port leaves the lock alone,
    // while switching away from a port the driver has locked releases it.
    ASSERT_TRUE(port->Lock(driver->DriverID()));
    driver->SetCommunicationPort(port.get()); // the same port: nothing changes
    EXPECT_EQ(port->LockedBy(), driver->DriverID());

    auto other = Create<TScriptedPort>(nullptr);
    driver->SetCommunicationPort(other.get());
    EXPECT_EQ(driver->CommunicationPort(), other.get());
    EXPECT_EQ(port->LockedBy(), 0u);

    // When another holder (99) owns the old port's lock, switching ports leaves that lock in
    // place.
    ASSERT_TRUE(port->Lock(99));
    driver->SetCommunicationPort(port.get());
    driver->SetCommunicationPort(other.get());
    EXPECT_EQ(port->LockedBy(), 99u);
    port->Unlock(99);

    // A port that goes away unbinds itself.
    other.reset();
    EXPECT_EQ(driver->CommunicationPort(), nullptr);
}

// Destroying the driver releases its port lock, and the later port destruction must not reach the
// destroyed driver.
TEST_F(ProtocolDriver, ADestroyedDriverReleasesItsPortLockAndLeavesThePort) {
    ASSERT_TRUE(port->Lock(driver->DriverID()));
    driver.reset();
    EXPECT_EQ(port->LockedBy(), 0u);
    port.reset(); // tells every bound driver: the released one must not be among them
    EXPECT_EQ(port, nullptr);
}

TEST_F(ProtocolDriver, APortEventTheDriverWantsRunsItsNotice) {
    // The call is qualified to read the base default, which is empty. The test override returns
    // Wanted, and an opened-port event leads to exactly one PortOpenedNotice.
    EXPECT_TRUE(driver->TProtocolDriver::WantedPortEvents().Empty());
    driver->Wanted = {pePortOpened};
    port->SetActive(true);
    EXPECT_TRUE(ServeUntil([&] { return driver->OpenedNotices == 1; }));
}

// PacketDoneCallback copies the finished packet into the one that UserPointer points to; Id and
// ReadBuffer arrive intact.
TEST_F(ProtocolDriver, PacketDoneCopiesTheFinishedPacket) {
    TIOPacket target;
    TIOPacket done;
    done.Id = 7;
    done.ReadBuffer = {1, 2};
    done.UserPointer = &target;
    driver->PacketDoneCallback(done);
    EXPECT_EQ(target.Id, 7u);
    EXPECT_EQ(target.ReadBuffer, (BYTES{1, 2}));
}

// The base driver offers no tag builder: RunTagBuilder throws, and TagAddressText for a null tag
// clears the text.
TEST_F(ProtocolDriver, HasNoTagBuilder) {
    EXPECT_FALSE(driver->TagBuilderAvailable());
    EXPECT_EQ(ThrownMessage<Exception>([&] { driver->RunTagBuilder(); }),
              "This protocol driver do not have a Tag Builder tool defined.");
    std::string text = "old";
    driver->TagAddressText(nullptr, 0, text);
    EXPECT_EQ(text, "");
}

} // namespace
} // namespace korvinta
