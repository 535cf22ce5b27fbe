#pragma once

// A polling thread against korvinta-sim: the simulator's link lives in a folder of the test's
// own that stands in for the runtime folder of the port list, so the thread's port check sees
// the link come and go with the simulator.

#include "app/ModBusThread.h"
#include "app/RecordFields.h"
#include "app/RegisterMap.h"
#include "platform/SerialPortList.h"
#include "platform/ServeMainThread.h"
#include "platform/TempFolder.h"
#include "platform/Thread.h"
#include "sim/SimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvinta::test {

// Every value of two records but State.
inline void ExpectSameValues(const TSRCParams& actual, const TSRCParams& expected) {
    for (const TRecordField& field : RecordFields) {
        if (field.Name != "State") {
            EXPECT_EQ(field.Value(actual), field.Value(expected)) << field.Name;
        }
    }
    for (int n = 1; n <= MaxConditioners; ++n) {
        SCOPED_TRACE("air conditioner " + std::to_string(n));
        for (const TConditionerField& field : ConditionerFields) {
            EXPECT_EQ(field.Value(actual.Conditioners[n]), field.Value(expected.Conditioners[n]))
                << field.Name;
        }
    }
}

class PollingTest : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;

    // One OnData call: the record as it was handed over and when.
    struct HandOver {
        TSRCParams Params;
        Clock::time_point Start;
        Clock::time_point End;
    };

    void SetUp() override {
        SetSerialPortList(std::make_shared<const TSystemSerialPortList>("/sys/class/tty", "/dev",
                                                                        folder_.Path()));
    }

    void TearDown() override {
        thread_.reset();
        SetSerialPortList(nullptr);
    }

    std::string Link() const { return (folder_.Path() / "ttyV0").string(); }

    // The simulator on Link() with its clock stopped, so nothing changes unless a test sets it.
    void StartSim(SimProcess& sim, std::vector<std::string> arguments,
                  const std::string& stderrPath = {}) {
        arguments.insert(arguments.begin(), {"--link", Link(), "--speed", "0"});
        ASSERT_TRUE(sim.Start(arguments, stderrPath));
    }
    void StartSim(std::vector<std::string> arguments, const std::string& stderrPath = {}) {
        StartSim(sim_, std::move(arguments), stderrPath);
    }

    void Set(int address, int value) {
        ASSERT_EQ(sim_.Command("set " + std::to_string(address) + " " + std::to_string(value)),
                  "ok")
            << address;
    }

    // A started thread on the link with its events recorded; the period in seconds (6 or less
    // means no pause), no pause between request and answer unless asked.
    TOwned<TModBusThread> MakeThread(std::int32_t period = 6, std::int32_t writeReadDelay = 0,
                                     std::uint8_t communicationMode = 0) {
        TConnectionParams connection;
        connection.PortName = Link();
        connection.CommunicationMode = communicationMode;
        connection.PollPeriod = period;
        connection.WriteReadDelay = writeReadDelay;
        auto thread = Create<TModBusThread>(connection, true);
        thread->SetOnData(TSRCParamsEvent::Bind<&PollingTest::RecordData>(this));
        thread->SetOnPortLost(TNotifyEvent::Bind<&PollingTest::RecordLost>(this));
        thread->SetOnPortRestored(TNotifyEvent::Bind<&PollingTest::RecordRestored>(this));
        return thread;
    }
    void Connect(std::int32_t period = 6, std::int32_t writeReadDelay = 0,
                 std::uint8_t communicationMode = 0) {
        thread_ = MakeThread(period, writeReadDelay, communicationMode);
        thread_->Start();
    }

    bool WaitForCycles(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return ServeUntil([&] { return handOvers_.size() >= count; }, timeout);
    }

    // Events in the order they reached the main thread: "data", "lost", "restored".
    std::vector<std::string> events_;
    std::vector<HandOver> handOvers_;
    // Runs inside OnData, while the thread waits for the hand-over.
    std::function<void(const TSRCParams&)> onData_;
    // Runs inside OnPortLost.
    std::function<void()> onLost_;

    TempFolder folder_;
    SimProcess sim_;
    TOwned<TModBusThread> thread_;

private:
    void RecordData(const TSRCParams& params) {
        const Clock::time_point start = Clock::now();
        events_.push_back("data");
        if (onData_) {
            onData_(params);
        }
        handOvers_.push_back({params, start, Clock::now()});
    }
    void RecordLost(TObject* /*sender*/) {
        events_.push_back("lost");
        if (onLost_) {
            onLost_();
        }
    }
    void RecordRestored(TObject* /*sender*/) { events_.push_back("restored"); }
};

} // namespace korvinta::test
