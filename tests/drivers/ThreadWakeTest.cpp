// A driver's threads sleep while they have nothing to do; each source of work wakes the thread
// it concerns. A thread that was not woken would sleep for good, so every case waits (within a
// generous bound) for the work to be done.

#include "TestDriver.h"
#include "TestTag.h"
#include "platform/ServeMainThread.h"
#include "ports/ScriptedPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace korvinta {
namespace {

struct TWakeCase {
    std::string Name;
    bool PortOpen;
    // Done while the threads sleep; must wake one of them.
    std::function<void(TScriptedPort&, TTestDriver&, TTestTag&)> Signal;
    // The work the woken thread does.
    std::function<bool(TTestDriver&, TTestTag&)> Done;
};

TEST(ThreadWake, EachSourceOfWorkWakesItsThread) {
    const TWakeCase cases[] = {
        {"a registered tag wakes the scan thread", true,
         [](TScriptedPort&, TTestDriver& driver, TTestTag& tag) { tag.SetDriver(&driver, true); },
         [](TTestDriver& driver, TTestTag&) { return driver.ScanSteps > 0; }},
        {"a registered tag that is due wakes the update thread", true,
         [](TScriptedPort&, TTestDriver& driver, TTestTag& tag) {
             tag.RemainingByScan = 0;
             tag.SetDriver(&driver, true);
         },
         [](TTestDriver&, TTestTag& tag) { return tag.Log->Count(tcScanRead) > 0; }},
        {"a queued write wakes the scan thread", true,
         [](TScriptedPort&, TTestDriver& driver, TTestTag& tag) {
             tag.SetDriver(&driver, false);
             driver.ScanWrite(tag.Record(), {7});
         },
         [](TTestDriver& driver, TTestTag& tag) {
             return driver.DeviceWrites == 1 && tag.Log->Count(tcScanWrite) == 1;
         }},
        {"a queued read wakes the update thread", true,
         [](TScriptedPort&, TTestDriver& driver, TTestTag& tag) {
             tag.SetDriver(&driver, false);
             driver.ScanRead(tag.Record());
         },
         [](TTestDriver&, TTestTag& tag) { return tag.Log->Count(tcScanRead) == 1; }},
        {"the port opening wakes the update thread", false,
         [](TScriptedPort& port, TTestDriver& driver, TTestTag& tag) {
             tag.RemainingByScan = 0;
             tag.SetDriver(&driver, true);
             ServeFor(100); // nothing is delivered without the port
             ASSERT_EQ(tag.Log->Count(tcScanRead), 0u);
             port.SetActive(true);
         },
         [](TTestDriver&, TTestTag& tag) { return tag.Log->Count(tcScanRead) > 0; }},
        {"the port closing and opening again wakes the update thread", true,
         [](TScriptedPort& port, TTestDriver& driver, TTestTag& tag) {
             tag.RemainingByScan = 3600 * 1000; // the update thread sleeps an hour
             tag.SetDriver(&driver, true);
             ServeFor(100);
             tag.RemainingByScan = 0;
             port.SetActive(false);
             ServeFor(100);
             port.SetActive(true);
         },
         [](TTestDriver&, TTestTag& tag) { return tag.Log->Count(tcScanRead) > 0; }},
    };
    for (const TWakeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto port = Create<TScriptedPort>(nullptr);
        port->SetActive(c.PortOpen);
        auto driver = Create<TTestDriver>(nullptr);
        driver->SetCommunicationPort(port.get());
        TTestTag tag(2, 1);
        ServeFor(50); // the threads have fallen asleep
        EXPECT_EQ(driver->ScanSteps, 0) << "nothing to scan before the signal";
        c.Signal(*port, *driver, tag);
        EXPECT_TRUE(ServeUntil([&] { return c.Done(*driver, tag); }));
        tag.SetDriver(nullptr, false);
    }
}

TEST(ThreadWake, AskingASleepingDriverToEndEndsItsThreads) {
    auto port = Create<TScriptedPort>(nullptr);
    port->SetActive(true);
    auto driver = Create<TTestDriver>(nullptr);
    driver->SetCommunicationPort(port.get());
    ServeFor(50); // both threads asleep without a deadline
    const auto start = std::chrono::steady_clock::now();
    driver.reset(); // asks both to end and waits for them
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ThreadWake, AnEventPostedToASleepingPortIsDelivered) {
    auto port = Create<TScriptedPort>(nullptr);
    int opened = 0;
    struct TCounter {
        int& Count;
        void Opened(TObject* /*sender*/) { ++Count; }
    } counter{opened};
    port->SetOnCommPortOpened(TNotifyEvent::Bind<&TCounter::Opened>(&counter));
    ServeFor(50); // the notification thread is asleep
    // Opened on another thread, the event travels through the notification thread.
    std::thread opener([&] { port->SetActive(true); });
    opener.join();
    EXPECT_TRUE(ServeUntil([&] { return opened == 1; }));
}

} // namespace
} // namespace korvinta
