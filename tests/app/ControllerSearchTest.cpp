/*
 * Tests TControllerSearch, which tries baud rates and addresses over a serial line or a TCP link
 * until a controller answers. The fixture runs a simulator on a link in a temporary folder that
 * answers only at 19200 baud. It starts a search with the given speeds and last address, then
 * polls Finished until the search ends or a deadline passes. The cases cover finding the
 * controller, a silent line, cancelling, a port held by another driver, network links, reply
 * limits and a missing port.
 */
#include "app/ControllerSearch.h"

#include "platform/Exception.h"
#include "platform/TempFolder.h"
#include "ports/SerialPort.h"
#include "sim/SimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ControllerSearchTest : public ::testing::Test {
protected:
    // Releases the search while the simulator and the link folder still exist.
    void TearDown() override { search_.reset(); }

    // The link lives in the test's own temporary folder.
    std::string Link() const { return (folder_.Path() / "ttyV0").string(); }

    // The simulator answers only at 19200 baud, as a real line would.
    void StartSim(std::vector<std::string> arguments) {
        // The fixed arguments go first, and the test's own follow them.
        arguments.insert(arguments.begin(),
                         {"--link", Link(), "--speed", "0", "--baud", "19200", "--strict-baud"});
        ASSERT_TRUE(sim_.Start(arguments));
    }

    TControllerSearch& Search(std::vector<TSerialBaudRate> speeds, std::uint32_t lastAddress) {
        TControllerSearchParams params;
        params.PortName = Link();
        params.BaudRates = std::move(speeds);
        params.LastAddress = lastAddress;
        // Create throws for a missing port, as the last test shows. Start begins the tries, and
        // the test then polls them through Finished, Result and Progress.
        search_ = Create<TControllerSearch>(params);
        search_->Start();
        return *search_;
    }

    // Waits for the end of the search; false when it did not end within the time.
    bool WaitForEnd(std::chrono::milliseconds timeout) const {
        const auto deadline = Clock::now() + timeout;
        while (!search_->Finished()) {
            if (Clock::now() >= deadline) {
                return false;
            }
            // Polls every 10 ms.
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    TempFolder folder_;
    SimProcess sim_;
    TOwned<TControllerSearch> search_;
};

TEST_F(ControllerSearchTest, FindsTheControllerAtItsSpeedAndAddress) {
    StartSim({"--address", "37", "--conditioners", "4"});
    // 38400 comes first, so one full sweep fails before the right speed is reached.
    TControllerSearch& search = Search({br38400, br19200, br9600}, 100);
    ASSERT_TRUE(WaitForEnd(60s));
    const TControllerSearchResult result = search.Result();
    EXPECT_EQ(result.Outcome, csFound);
    EXPECT_EQ(result.BaudRate, br19200);
    EXPECT_EQ(result.Address, 37u);
    EXPECT_EQ(result.ConditionerCount, 4);
    // Every address at 38400, then 1 to 37 at 19200; 9600 never.
    const TControllerSearchProgress progress = search.Progress();
    // 100 addresses at 38400 plus 37 at 19200 gives 137. Total is 3 speeds times 100 addresses,
    // which is 300.
    EXPECT_EQ(progress.Done, 137);
    EXPECT_EQ(progress.Total, 300);
    EXPECT_EQ(progress.BaudRate, br19200);
    EXPECT_EQ(progress.Address, 37u);
}

TEST_F(ControllerSearchTest, ASilentLineEndsWithNothingFound) {
    StartSim({"--address", "3"});
    ASSERT_EQ(sim_.Command("silent on"), "ok");
    const auto start = Clock::now();
    TControllerSearch& search = Search({br19200, br38400}, 10);
    ASSERT_TRUE(WaitForEnd(60s));
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(search.Result().Outcome, csNotFound);
    // 2 speeds times addresses 1 to 10 gives 20 tries, none answered.
    EXPECT_EQ(search.Progress().Done, 20);
    // Each try waits about its reply limit, not several times over.
    const auto limits = 10 * (TControllerSearch::ReplyLimit(br19200, db8, spNone, sb1) +
                              TControllerSearch::ReplyLimit(br38400, db8, spNone, sb1));
    // Example: ten tries at each speed are allowed four times their summed limits, plus 2 s of
    // slack.
    EXPECT_LT(elapsed, 4 * limits + 2s);
}

TEST_F(ControllerSearchTest, CancellingEndsTheSearchSoon) {
    StartSim({"--address", "99"});
    TControllerSearch& search = Search({br1200, br2400}, 100);
    const auto deadline = Clock::now() + 30s;
    // Waits for two finished tries, so the search is cancelled mid-run.
    while (search.Progress().Done < 2 && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(search.Progress().Done, 2);
    const auto asked = Clock::now();
    search.Terminate();
    ASSERT_TRUE(WaitForEnd(10s));
    // A try lasts well under a second; the bound leaves room for a loaded machine, and is still
    // far below the minute the whole search would take.
    EXPECT_LT(Clock::now() - asked, 5s) << "within a try or so";
    EXPECT_EQ(search.Result().Outcome, csCancelled);
    // Fewer than all 2 times 100 tries were made.
    EXPECT_LT(search.Progress().Done, 200);
}

TEST_F(ControllerSearchTest, APortInUseEndsTheSearchWithTheSystemsReason) {
    StartSim({"--address", "37"});
    // A connection holds the port, exclusively.
    TOwned<TSerialPortDriver> holder = Create<TSerialPortDriver>(nullptr);
    holder->SetCOMPort(Link());
    holder->SetActive(true);
    ASSERT_TRUE(holder->Active());
    TControllerSearch& search = Search({br19200}, 100);
    ASSERT_TRUE(WaitForEnd(10s));
    const TControllerSearchResult result = search.Result();
    EXPECT_EQ(result.Outcome, csPortFailed);
    EXPECT_NE(result.OSErrorNumber, 0);
    EXPECT_FALSE(result.OSErrorMessage.empty());
    EXPECT_EQ(search.Progress().Done, 0);
}

// Through a transparent gateway the addresses are tried; over Modbus TCP the unit ids.
TEST(ControllerSearch, FindsTheAddressOverTcpIp) {
    const std::pair<std::string, TNetworkMode> links[] = {{"rtu", nmRTUOverTCP},
                                                          {"tcp", nmModbusTCP}};
    for (const auto& [framing, mode] : links) {
        SCOPED_TRACE(framing);
        SimProcess sim;
        ASSERT_TRUE(sim.Start({"--listen", "0", "--framing", framing, "--speed", "0", "--address",
                               "6", "--conditioners", "2"}));
        TControllerSearchParams params;
        params.Network =
            TNetworkLink{"127.0.0.1", static_cast<std::uint16_t>(sim.ListenPort()), mode};
        params.PortName = NetworkLinkName(params.Network->Host, params.Network->TCPPort);
        // One speed only, so at most addresses 1 to 10 are tried on each link.
        params.BaudRates = {br9600};
        params.LastAddress = 10;
        TOwned<TControllerSearch> search = Create<TControllerSearch>(params);
        search->Start();
        const auto deadline = Clock::now() + 60s;
        while (!search->Finished() && Clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(search->Finished());
        const TControllerSearchResult result = search->Result();
        EXPECT_EQ(result.Outcome, csFound) << result.OSErrorMessage;
        EXPECT_EQ(result.Address, 6u);
        EXPECT_EQ(result.ConditionerCount, 2);
    }
}

TEST(ControllerSearch, AFullSearchOfTheWindowsSpeedsTakesAboutAMinute) {
    std::chrono::milliseconds perAddress{0};
    for (const TSerialBaudRate speed : {br1200, br2400, br4800, br9600, br19200, br38400}) {
        const auto limit = TControllerSearch::ReplyLimit(speed, db8, spNone, sb1);
        EXPECT_GT(limit, 50ms) << "the turnaround and some line time";
        perAddress += limit;
    }
    // Six speeds times 100 addresses must take between 40 and 75 s in reply limits alone.
    EXPECT_GE(100 * perAddress, 40s);
    EXPECT_LE(100 * perAddress, 75s);
    // The line time: 15 bytes of 10 bits at 1200 baud, 11 with parity and two stop bits more.
    EXPECT_EQ(TControllerSearch::ReplyLimit(br1200, db8, spNone, sb1), 125ms + 50ms);
    EXPECT_EQ(TControllerSearch::ReplyLimit(br1200, db8, spEven, sb2), 150ms + 50ms);
    // Example: 7 data bits make 9 bits a byte, so 135 bits at 38400 baud take about 3.5 ms, which
    // comes out as 4 ms.
    EXPECT_EQ(TControllerSearch::ReplyLimit(br38400, db7, spNone, sb1), 4ms + 50ms);
}

TEST(ControllerSearch, AMissingPortIsRefusedAtOnce) {
    TControllerSearchParams params;
    // Create refuses the path before any Start.
    params.PortName = "/nonexistent/ttyNone";
    params.BaudRates = {br9600};
    EXPECT_THROW(Create<TControllerSearch>(params), Exception);
}

} // namespace
} // namespace korvinta::test
