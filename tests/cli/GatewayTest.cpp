// korvinta-poll through a real serial-to-Ethernet gateway: ser2net in front of korvinta-sim's
// pseudo-terminal, in raw mode (RTU frames in the TCP stream) and with RFC 2217.

#include "cli/PollEvents.h"
#include "sim/ChildProcess.h"
#include "sim/Ser2netProcess.h"
#include "sim/SimProcess.h"

#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Each test gets its own folder, simulator, ser2net gateway and poller. The poller's standard
// error goes to a file, so a failed check can print it.
class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing ser2net binary fails the test rather than skipping it.
        ASSERT_EQ(::access(Ser2netProcess::Binary, X_OK), 0)
            << "ser2net is missing: scripts/bootstrap installs it";
    }

    void StartSim(const std::vector<std::string>& extra = {}) {
        // The simulator's link lives in the test's own folder; the gateway opens the
        // pseudo-terminal path that PtsPath reports.
        std::vector<std::string> arguments{"--link", (folder_.Path() / "ttyV0").string(), "--speed",
                                           "0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim_.Start(arguments));
    }

    void StartPoll(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{KORVINTA_POLL_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Each start makes a new child, so a test can run the poller more than once against the
        // same gateway.
        poll_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(poll_->Spawn(argv, ErrorsPath()));
    }
    std::string ErrorsPath() const { return (folder_.Path() / "poll.err").string(); }
    std::string Errors() const { return ReadFileText(ErrorsPath()); }

    // A null result means no event arrived before the timeout, as the callers check.
    json NextEvent(std::chrono::milliseconds timeout = 30s) {
        return NextPollEvent(*poll_, timeout);
    }
    bool SkipTo(const std::string& event) { return SkipToPollEvent(*poll_, event, 30s); }
    // The gateway's loopback address, which the poller names in its connect, loss and disconnect
    // events.
    std::string Link() const { return "127.0.0.1:" + std::to_string(gateway_.Port()); }

    TempFolder folder_;
    SimProcess sim_;
    Ser2netProcess gateway_;
    std::unique_ptr<ChildProcess> poll_;
};

TEST_F(GatewayTest, RtuThroughARawGatewayReadsWhatTheLineHolds) {
    // The --set changes the limit so the cycle shows 30 instead of the simulator's usual 25,
    // proving the value really came over the line.
    StartSim({"--set", "10=30"});
    ASSERT_TRUE(gateway_.Start(sim_.PtsPath(), Ser2netProcess::smRaw));
    StartPoll({"--port", "rtu+tcp://" + Link(), "--cycles", "1", "--write-read-delay", "0"});
    EXPECT_EQ(NextEvent()["event"], "Подключение к " + Link()) << Errors();
    const json cycle = NextEvent();
    ASSERT_FALSE(cycle.is_null()) << Errors();
    EXPECT_EQ(cycle["event"], "Запрос параметров") << cycle.dump();
    EXPECT_EQ(cycle["record"]["LimitTemperature"], 30) << cycle.dump();
    // 3 is what the simulator reports when it is started without --conditioners.
    EXPECT_EQ(cycle["record"]["ConditionerCount"], 3) << cycle.dump();
    EXPECT_TRUE(SkipTo("Отключение от " + Link()));
    EXPECT_EQ(poll_->Wait(10s), 0) << Errors();
}

// The simulator answers only at 19200 baud: polling works only when the program's speed reaches
// the line through the gateway.
TEST_F(GatewayTest, Rfc2217CarriesTheSpeedToTheLine) {
    // With --strict-baud the simulator answers only at 19200, so a wrong speed shows as a failed
    // request rather than as garbled data.
    StartSim({"--baud", "19200", "--strict-baud"});
    ASSERT_TRUE(gateway_.Start(sim_.PtsPath(), Ser2netProcess::smRfc2217));
    const std::pair<const char*, const char*> speeds[] = {{"19200", "Запрос параметров"},
                                                          {"9600", "Ошибка запроса параметров"}};
    // The simulator and gateway stay up across both rows; only the poller is started again, each
    // time with a different --baud.
    for (const auto& [baud, outcome] : speeds) {
        SCOPED_TRACE(baud);
        StartPoll({"--port", "rfc2217://" + Link(), "--baud", baud, "--cycles", "1",
                   "--write-read-delay", "0"});
        EXPECT_EQ(NextEvent()["event"], "Подключение к " + Link()) << Errors();
        EXPECT_EQ(NextEvent()["event"], outcome) << Errors();
        EXPECT_TRUE(SkipTo("Отключение от " + Link()));
        EXPECT_EQ(poll_->Wait(10s), 0) << Errors();
    }
}

TEST_F(GatewayTest, AGatewayThatGoesAndComesBackIsLostAndRestored) {
    StartSim();
    ASSERT_TRUE(gateway_.Start(sim_.PtsPath(), Ser2netProcess::smRaw));
    // Kept so the restarted gateway listens where the poller keeps trying to reconnect.
    const unsigned port = gateway_.Port();
    StartPoll({"--port", "rtu+tcp://" + Link(), "--period", "1", "--write-read-delay", "0"});
    ASSERT_TRUE(SkipTo("Запрос параметров")) << Errors();
    // Only the gateway dies; the simulator keeps running, so the loss can come only from the TCP
    // side.
    gateway_.Kill();
    ASSERT_TRUE(SkipTo("Потеря связи с " + Link())) << Errors();

    Ser2netProcess restarted;
    ASSERT_TRUE(restarted.Start(sim_.PtsPath(), Ser2netProcess::smRaw, port));
    ASSERT_TRUE(SkipTo("Подключение к " + Link())) << Errors();
    const json cycle = NextEvent();
    ASSERT_FALSE(cycle.is_null()) << Errors();
    EXPECT_EQ(cycle["event"], "Запрос параметров") << cycle.dump();
    // A poll driven by --period runs until stopped; SIGTERM must still end it with the disconnect
    // event and exit status 0.
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    EXPECT_TRUE(SkipTo("Отключение от " + Link()));
    EXPECT_EQ(poll_->Wait(10s), 0) << Errors();
}

} // namespace
} // namespace korvinta::test
