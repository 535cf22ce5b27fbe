// A polling thread whose controller, port or connection fails, and disconnecting at awkward
// moments.

#include "PollingFixture.h"

#include "app/PortOpenError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;

class ModBusThreadFailures : public PollingTest {
protected:
    std::size_t Count(const std::string& event) const {
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
    }
    std::string LogPath() const { return (folder_.Path() / "sim.log").string(); }
    std::size_t RepliesLogged() const {
        std::ifstream log(LogPath());
        std::size_t replies = 0;
        for (std::string line; std::getline(log, line);) {
            replies += line.starts_with("reply") ? 1 : 0;
        }
        return replies;
    }
};

TEST_F(ModBusThreadFailures, SilentControllerGivesFailedCyclesThatKeepTheLastValues) {
    StartSim({"--conditioners", "1"});
    onData_ = [this](const TSRCParams&) {
        if (handOvers_.size() == 0) {
            EXPECT_EQ(sim_.Command("silent on"), "ok");
        } else if (handOvers_.size() == 1) {
            EXPECT_EQ(sim_.Command("silent off"), "ok");
        }
    };
    Connect();
    ASSERT_TRUE(WaitForCycles(3, 30s));

    EXPECT_EQ(handOvers_[0].Params.State, 0);
    EXPECT_EQ(handOvers_[1].Params.State, 1);
    // Not the value the tag last read (the running time of the air conditioner), but each
    // field's own from the cycle before.
    ExpectSameValues(handOvers_[1].Params, handOvers_[0].Params);
    // The silent cycle's read errors reach the main thread late; they must not mark this one.
    EXPECT_EQ(handOvers_[2].Params.State, 0);
    EXPECT_TRUE(ServeUntil([this] { return thread_->PortReadErrors() > 0; }));
}

TEST_F(ModBusThreadFailures, WithoutADriverEveryCycleFails) {
    StartSim({"--conditioners", "1"});
    Connect(6, 0, 2); // a communication mode that creates no driver
    ASSERT_TRUE(WaitForCycles(2));
    for (const HandOver& handOver : handOvers_) {
        EXPECT_EQ(handOver.Params.State, 1);
        ExpectSameValues(handOver.Params, TSRCParams{});
    }
}

TEST_F(ModBusThreadFailures, PortThatIsNoTerminalDoesNotOpen) {
    try {
        Create<TModBusThread>("/dev/null", br9600, db8, spNone, sb1, 0, 1u, 3u, 6u, 10, true);
        FAIL() << "no error raised";
    } catch (const PortOpenError& error) {
        EXPECT_STREQ(error.what(), "");
        EXPECT_EQ(error.OSErrorNumber(), ENOTTY);
        EXPECT_FALSE(error.OSErrorMessage().empty());
    }
}

TEST_F(ModBusThreadFailures, MissingPortIsRefusedByName) {
    const std::string missing = (folder_.Path() / "ttyNone").string();
    try {
        Create<TModBusThread>(missing, br9600, db8, spNone, sb1, 0, 1u, 3u, 6u, 10, true);
        FAIL() << "no error raised";
    } catch (const PortOpenError&) {
        FAIL() << "the name is refused before opening";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()), missing + ": Serial port does not exists!");
    }
}

TEST_F(ModBusThreadFailures, PortInUseDoesNotOpen) {
    StartSim({"--conditioners", "1"});
    thread_ = MakeThread();
    try {
        MakeThread();
        FAIL() << "no error raised";
    } catch (const PortOpenError& error) {
        EXPECT_EQ(error.OSErrorNumber(), EBUSY);
    }
}

TEST_F(ModBusThreadFailures, LostPortIsReportedOnceAndRestoredWithTheSimulator) {
    StartSim({"--conditioners", "1"});
    Connect();
    ASSERT_TRUE(WaitForCycles(1));

    // Gone the way an unplugged adapter goes: no goodbye, and the device name disappears. (The
    // link left behind would name whatever terminal gets the number next.)
    ASSERT_TRUE(sim_.Process().Signal(SIGKILL));
    std::filesystem::remove(Link());
    ASSERT_TRUE(sim_.WaitExit().has_value());
    ASSERT_TRUE(ServeUntil([this] { return Count("lost") == 1; }));
    const std::size_t handedOver = handOvers_.size();
    ServeUntil([] { return false; }, 1500ms); // cycles go on without the port
    EXPECT_EQ(Count("lost"), 1u);
    EXPECT_EQ(handOvers_.size(), handedOver) << "a cycle without the port is not handed over";

    SimProcess restarted;
    StartSim(restarted, {"--conditioners", "1"});
    ASSERT_TRUE(
        ServeUntil([&] { return Count("restored") == 1 && handOvers_.size() > handedOver; }));
    EXPECT_EQ(handOvers_.back().Params.State, 0);
    EXPECT_EQ(handOvers_.back().Params.ConditionerCount, 1);
    const std::vector<std::string> tail(events_.end() - 3, events_.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"lost", "restored", "data"}));
    EXPECT_EQ(Count("lost"), 1u);
    thread_.reset();
}

// Counts how often the polling thread looks for its port, and answers as the list it wraps.
class CountingPortList final : public TSerialPortList {
public:
    explicit CountingPortList(std::shared_ptr<const TSerialPortList> inner)
        : inner_(std::move(inner)) {}
    std::vector<std::string> PortNames() const override { return inner_->PortNames(); }
    bool PortListed(const std::string& name) const override {
        ++looks_;
        return inner_->PortListed(name);
    }
    int Looks() const { return looks_.load(); }

private:
    std::shared_ptr<const TSerialPortList> inner_;
    mutable std::atomic<int> looks_{0};
};

TEST_F(ModBusThreadFailures, LostPortWithAShortPeriodIsLookedForAboutOnceASecond) {
    StartSim({"--conditioners", "1"});
    auto list = std::make_shared<CountingPortList>(SerialPortList());
    SetSerialPortList(list);
    Connect(5); // a period of 5 seconds leaves no pause between cycles
    ASSERT_TRUE(WaitForCycles(1));
    ASSERT_TRUE(sim_.Process().Signal(SIGKILL));
    std::filesystem::remove(Link());
    ASSERT_TRUE(sim_.WaitExit().has_value());
    ASSERT_TRUE(ServeUntil([this] { return Count("lost") == 1; }));

    const int before = list->Looks();
    const Clock::time_point start = Clock::now();
    ServeUntil([] { return false; }, 3500ms);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int looks = list->Looks() - before;
    EXPECT_GE(looks, 1) << "the missing port is still looked for";
    // About once a second; back to back it would be thousands.
    EXPECT_LE(looks, static_cast<int>(seconds) + 2);

    // Requests are still taken at once: a longer period ends the short pause.
    const int beforeRequest = list->Looks();
    ASSERT_TRUE(thread_->PostThreadMessage(TModBusThread::WriteRegisterMessage, 10, 30));
    ServeUntil([] { return false; }, 1500ms);
    EXPECT_LE(list->Looks() - beforeRequest, 3) << "a request does not make the thread spin";
    thread_.reset();
}

TEST_F(ModBusThreadFailures, LostPortHandlerMayDisconnect) {
    StartSim({"--conditioners", "1"});
    onLost_ = [this] { thread_.reset(); }; // a queued event: the thread does not wait for it
    Connect();
    ASSERT_TRUE(WaitForCycles(1));
    ASSERT_TRUE(sim_.Process().Signal(SIGKILL));
    std::filesystem::remove(Link());
    EXPECT_TRUE(ServeUntil([this] { return thread_ == nullptr; }));
    EXPECT_EQ(Count("lost"), 1u);
}

TEST_F(ModBusThreadFailures, DisconnectDuringTheReadPhaseEndsItQuickly) {
    StartSim({"--conditioners", "9"});
    Connect(6, TModBusThread::DefaultWriteReadDelay); // about 20 seconds of reads
    ServeUntil([] { return false; }, 1s);
    const auto start = Clock::now();
    thread_.reset();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_TRUE(handOvers_.empty()) << "a cycle cut short holds values it never read";
}

TEST_F(ModBusThreadFailures, DisconnectServesAHandOverThatIsWaiting) {
    StartSim({"--conditioners", "1", "--verbose"}, LogPath());
    Connect();
    // Nothing serves the main thread here, so the first cycle waits for its hand-over.
    const auto deadline = Clock::now() + 20s;
    while (RepliesLogged() < 18 && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(RepliesLogged(), 18u);
    std::this_thread::sleep_for(500ms);
    thread_.reset();
    ASSERT_EQ(handOvers_.size(), 1u);
    EXPECT_EQ(handOvers_[0].Params.State, 0);
}

} // namespace
} // namespace korvinta::test
