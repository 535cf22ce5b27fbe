// korvinta-poll as a user runs it, against korvinta-sim.

#include "cli/PollEvents.h"
#include "sim/ChildProcess.h"
#include "sim/SimProcess.h"

#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Each test gets a temporary folder with a "korvinta" subfolder, a simulator object and at most
// one poller process at a time. The poller runs through /usr/bin/env so that XDG_RUNTIME_DIR
// points at that folder, which is where its port list looks for the simulator's link.
class PollProgram : public ::testing::Test {
protected:
    // Made before any simulator starts, because Link() puts the simulator's device link inside
    // this subfolder.
    void SetUp() override { std::filesystem::create_directory(folder_.Path() / "korvinta"); }

    // Where the port list of the program finds the simulator: its runtime folder.
    std::string Link() const { return (folder_.Path() / "korvinta" / "ttyV0").string(); }
    // The poller's standard error goes to this file, so failing assertions can append it through
    // Errors().
    std::string ErrorsPath() const { return (folder_.Path() / "poll.err").string(); }

    // Takes the simulator by reference so a test can start a second one on the same link after the
    // first is gone. Speed 0 and three conditioners give the values the record checks below
    // expect.
    void StartSim(SimProcess& sim) {
        ASSERT_TRUE(sim.Start({"--link", Link(), "--speed", "0", "--conditioners", "3"}));
    }

    // The env prefix sets the runtime folder only for the poller. The test's arguments are
    // appended after the binary path.
    void StartPoll(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {
            "/usr/bin/env", "XDG_RUNTIME_DIR=" + folder_.Path().string(), KORVINTA_POLL_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Each call replaces the previous ChildProcess, so tests that loop over cases start a
        // fresh poller for every case.
        poll_ = std::make_unique<ChildProcess>(); // a run before it is ended and reaped
        ASSERT_TRUE(poll_->Spawn(argv, ErrorsPath()));
    }

    // The next printed event; a null value when none came in time.
    json NextEvent(std::chrono::milliseconds timeout = 20s) {
        // Tests treat a null result both as the poller having ended its output and as nothing
        // arriving before the timeout.
        return NextPollEvent(*poll_, timeout);
    }
    // Returns false when the named event did not come within 20 s; callers assert on it.
    bool SkipTo(const std::string& event) { return SkipToPollEvent(*poll_, event, 20s); }

    // Reads the whole standard error file each time, so it shows everything the poller has written
    // so far.
    std::string Errors() const { return ReadFileText(ErrorsPath()); }

    // Declared first, so it is destroyed last: after the poller and simulator that use paths
    // inside it.
    TempFolder folder_;
    SimProcess sim_;
    std::unique_ptr<ChildProcess> poll_;
};

// Two cycles with one posted write must give exactly four events: connect, two requests and
// disconnect, then exit status 0.
TEST_F(PollProgram, PrintsTheCyclesAskedForAndDisconnects) {
    StartSim(sim_);
    StartPoll({"--port", Link(), "--period", "5", "--write-read-delay", "0", "--cycles", "2",
               "--write", "10=30"});
    std::vector<json> events;
    // Collects every event until NextEvent returns null, so an extra event would fail the size
    // check below.
    for (json next = NextEvent(); !next.is_null(); next = NextEvent()) {
        events.push_back(next);
    }
    ASSERT_EQ(poll_->Wait(10s), 0) << Errors();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0]["event"], "Подключение к " + Link());
    EXPECT_EQ(events[1]["event"], "Запрос параметров");
    EXPECT_EQ(events[2]["event"], "Запрос параметров");
    EXPECT_EQ(events[3]["event"], "Отключение от " + Link());
    for (const json& event : events) {
        // Every timestamp has the same fixed length of 29 characters.
        EXPECT_EQ(event["time"].get<std::string>().size(), 29u) << event.dump();
    }
    // The first cycle's record holds the simulator's starting values.
    const json& first = events[1]["record"];
    EXPECT_EQ(first["State"], 0);
    EXPECT_EQ(first["ConditionerCount"], 3);
    EXPECT_EQ(first["LimitTemperature"], 25);
    EXPECT_EQ(first["FirmwareVersionText"], "Версия ПО СРК: 0102");
    // Nine entries come back although the simulator was started with three conditioners; index 2
    // is the third configured one.
    ASSERT_EQ(first["Conditioners"].size(), 9u);
    EXPECT_EQ(first["Conditioners"][2]["RunningTime"], 70123);
    EXPECT_EQ(first["Conditioners"][3]["StateText"], "Выключен"); // never read
    // The write was posted at the start and read back by the next cycle.
    EXPECT_EQ(events[2]["record"]["LimitTemperature"], 30);
    // The text form of the limit is the number followed by " °C".
    EXPECT_EQ(events[2]["record"]["LimitTemperatureText"], "30 °C");
}

// Each cause of a failed cycle, as the simulator makes it, in the failed cycle's line.
TEST_F(PollProgram, AFailedCycleSaysItsFirstFailedRegisterAndWhy) {
    // A simulator command paired with the failure object the failed cycle's event must carry.
    struct Case {
        std::string Command;
        json Failure;
    };
    // Silent and garbled replies fail at register 8, the first the cycle reads. The exception case
    // fails at register 40, with the code and its Russian name.
    const Case cases[] = {
        {"silent on", {{"register", 8}, {"cause", "timeout"}}},
        {"garble on", {{"register", 8}, {"cause", "crc"}}},
        {"exception 40 2",
         {{"register", 40},
          {"cause", "exception"},
          {"exception", 2},
          {"name", "Недопустимый адрес данных"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        // A fresh simulator for each case, so a fault set for one case cannot carry into the next.
        SimProcess sim;
        StartSim(sim);
        // The fault is set before the poller starts, so the very first cycle fails.
        ASSERT_EQ(sim.Command(c.Command), "ok");
        StartPoll({"--port", Link(), "--period", "5", "--write-read-delay", "0", "--cycles", "1"});
        ASSERT_TRUE(SkipTo("Подключение к " + Link()));
        // A longer limit than the default 20 s, since the timeout case only fails after the poller
        // stops waiting for replies.
        const json failed = NextEvent(60s);
        ASSERT_FALSE(failed.is_null());
        EXPECT_EQ(failed["event"], "Ошибка запроса параметров");
        EXPECT_EQ(failed["failure"], c.Failure);
        // A failed cycle's record has State 1, where a good one has 0.
        EXPECT_EQ(failed["record"]["State"], 1);
        ASSERT_TRUE(SkipTo("Отключение от " + Link()));
        // A failed cycle still lets the poller disconnect and exit with status 0.
        EXPECT_EQ(poll_->Wait(10s), 0) << Errors();
    }
}

TEST_F(PollProgram, StopSignalDisconnects) {
    StartSim(sim_);
    StartPoll({"--port", Link(), "--period", "5", "--write-read-delay", "0"});
    ASSERT_TRUE(SkipTo("Запрос параметров"));
    // SIGINT arrives after at least one completed cycle; the poller must still announce its
    // disconnect and exit 0.
    ASSERT_TRUE(poll_->Signal(SIGINT));
    ASSERT_TRUE(SkipTo("Отключение от " + Link()));
    EXPECT_EQ(poll_->Wait(10s), 0) << Errors();
}

TEST_F(PollProgram, LostPortIsReportedAndReconnected) {
    StartSim(sim_);
    StartPoll({"--port", Link(), "--period", "5", "--write-read-delay", "0"});
    ASSERT_TRUE(SkipTo("Запрос параметров"));
    // Gone the way an unplugged adapter goes: no goodbye, and the device name disappears.
    ASSERT_TRUE(sim_.Process().Signal(SIGKILL));
    // A killed simulator cannot remove its link, so the test does. std::filesystem::remove returns
    // false without throwing if the link is already gone.
    std::filesystem::remove(Link());
    ASSERT_TRUE(SkipTo("Потеря связи с " + Link()));

    // A new SimProcess on the same link; sim_ still holds the killed one.
    SimProcess restarted;
    StartSim(restarted);
    ASSERT_TRUE(SkipTo("Подключение к " + Link()));
    // The first event after reconnecting must be a successful request, not another loss.
    const json next = NextEvent();
    ASSERT_FALSE(next.is_null());
    EXPECT_EQ(next["event"], "Запрос параметров");
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    ASSERT_TRUE(SkipTo("Отключение от " + Link()));
    EXPECT_EQ(poll_->Wait(10s), 0) << Errors();
}

TEST_F(PollProgram, PortThatCannotBeOpenedEndsWithThree) {
    // /dev/null opens but is not a terminal, so the expected error is the ENOTTY text.
    StartPoll({"--port", "/dev/null"});
    const json event = NextEvent();
    ASSERT_FALSE(event.is_null());
    EXPECT_EQ(event["event"], "Ошибка подключения к /dev/null");
    EXPECT_EQ(event["error"], std::strerror(ENOTTY));
    // After a failed first connection nothing more is printed: there is no retry, and the exit
    // status is 3.
    EXPECT_TRUE(NextEvent(2s).is_null());
    EXPECT_EQ(poll_->Wait(10s), 3);
}

// A link outside every folder the port list knows, as `socat pty,link=...` makes one anywhere.
TEST_F(PollProgram, PollsThroughALinkAnywhereAndReportsItsLossAndReturn) {
    // A folder of its own, outside the korvinta runtime folder that Link() uses.
    const std::filesystem::path links = folder_.Path() / "links";
    std::filesystem::create_directory(links);
    const std::string link = (links / "ttyAnywhere").string();
    // Kept in a variable so the restarted simulator recreates the very same link with one
    // conditioner.
    const std::vector<std::string> simArguments = {"--link",         link, "--speed", "0",
                                                   "--conditioners", "1"};
    ASSERT_TRUE(sim_.Start(simArguments));
    StartPoll({"--port", link, "--period", "5", "--write-read-delay", "0"});
    json event = NextEvent();
    ASSERT_FALSE(event.is_null()) << Errors();
    EXPECT_EQ(event["event"], "Подключение к " + link);
    event = NextEvent();
    ASSERT_FALSE(event.is_null()) << Errors();
    EXPECT_EQ(event["event"], "Запрос параметров");

    // A returned value is taken as the simulator having ended.
    ASSERT_TRUE(sim_.Stop().has_value()); // the simulator goes, and its link with it
    std::filesystem::remove(link);        // should it have stayed behind
    EXPECT_TRUE(SkipTo("Потеря связи с " + link));

    SimProcess restarted;
    // The poller was never restarted; it must find the link again by itself.
    ASSERT_TRUE(restarted.Start(simArguments)); // back on the same link
    EXPECT_TRUE(SkipTo("Подключение к " + link));
    event = NextEvent();
    ASSERT_FALSE(event.is_null()) << Errors();
    EXPECT_EQ(event["event"], "Запрос параметров");
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    EXPECT_TRUE(SkipTo("Отключение от " + link));
    EXPECT_EQ(poll_->Wait(10s), 0) << Errors();
}

TEST_F(PollProgram, PortThatIsNotThereEndsWithThree) {
    // A path inside the temporary folder that nothing ever creates.
    const std::string missing = (folder_.Path() / "ttyMissing").string();
    StartPoll({"--port", missing});
    const json event = NextEvent();
    ASSERT_FALSE(event.is_null()) << Errors();
    EXPECT_EQ(event["event"], "Ошибка подключения к " + missing);
    // Only the "не найден" part of the message is checked, not its full wording.
    EXPECT_NE(event["error"].get<std::string>().find("не найден"), std::string::npos)
        << event.dump();
    EXPECT_TRUE(NextEvent(2s).is_null());
    EXPECT_EQ(poll_->Wait(10s), 3);
}

// Modbus TCP and RTU through a transparent gateway, against korvinta-sim --listen.
TEST_F(PollProgram, PollsOverTcpInBothFramings) {
    // Each framing with the scheme that selects it: plain Modbus TCP, and RTU frames carried over
    // TCP.
    const std::pair<std::string, std::string> framings[] = {{"tcp", "tcp://"},
                                                            {"rtu", "rtu+tcp://"}};
    for (const auto& [framing, scheme] : framings) {
        SCOPED_TRACE(framing);
        SimProcess sim;
        // "--listen 0" lets the simulator take any free port, which ListenPort() then reports.
        ASSERT_TRUE(sim.Start({"--listen", "0", "--framing", framing, "--speed", "0"}));
        const std::string link = "127.0.0.1:" + std::to_string(sim.ListenPort());
        StartPoll({"--port", scheme + link, "--cycles", "1", "--write-read-delay", "0"});
        json event = NextEvent();
        ASSERT_FALSE(event.is_null()) << Errors();
        // The event names the host and port without the scheme.
        EXPECT_EQ(event["event"], "Подключение к " + link);
        event = NextEvent();
        ASSERT_FALSE(event.is_null()) << Errors();
        EXPECT_EQ(event["event"], "Запрос параметров");
        // No --conditioners argument is passed here, yet the count is 3, the same as in the serial
        // tests.
        EXPECT_EQ(event["record"]["LimitTemperature"], 25) << event.dump();
        EXPECT_EQ(event["record"]["ConditionerCount"], 3) << event.dump();
        EXPECT_TRUE(SkipTo("Отключение от " + link));
        EXPECT_EQ(poll_->Wait(10s), 0) << Errors();
    }
}

// The connection to the simulator breaks and comes back on the same port.
TEST_F(PollProgram, LostNetworkLinkIsReportedAndRestored) {
    ASSERT_TRUE(sim_.Start({"--listen", "0", "--speed", "0"}));
    const std::string port = std::to_string(sim_.ListenPort());
    const std::string link = "127.0.0.1:" + port;
    // A period of 1 keeps the time to notice the loss and to reconnect short.
    StartPoll({"--port", "tcp://" + link, "--period", "1", "--write-read-delay", "0"});
    ASSERT_TRUE(SkipTo("Запрос параметров")) << Errors();
    // Killing the simulator drops the TCP connection with no orderly shutdown.
    ASSERT_TRUE(sim_.Process().Signal(SIGKILL));
    ASSERT_TRUE(SkipTo("Потеря связи с " + link)) << Errors();

    SimProcess restarted;
    // Listens on the same port number, so the poller's unchanged address reaches it again.
    ASSERT_TRUE(restarted.Start({"--listen", port, "--speed", "0"}));
    ASSERT_TRUE(SkipTo("Подключение к " + link)) << Errors();
    EXPECT_TRUE(SkipTo("Запрос параметров"));
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    EXPECT_TRUE(SkipTo("Отключение от " + link));
    EXPECT_EQ(poll_->Wait(10s), 0) << Errors();
}

// Every way a network link fails to connect: status 3 and the reason in Russian.
TEST_F(PollProgram, NetworkLinkThatCannotConnectEndsWithThree) {
    // A port that was free a moment ago: nothing listens there.
    std::string refusedPort;
    {
        // Started only to obtain a port that was free; after Stop nothing listens there, so
        // connecting to it is refused.
        SimProcess closed;
        ASSERT_TRUE(closed.Start({"--listen", "0"}));
        refusedPort = std::to_string(closed.ListenPort());
        ASSERT_TRUE(closed.Stop().has_value());
    }
    struct Case {
        std::string port;
        std::string link;
        std::string cause;
        std::string error;
    };
    // Refused over IPv4 TCP, refused over IPv6 loopback with rfc2217 (shown in brackets in the
    // link), and a host name that never resolves. Only the start of each error is fixed; the rest
    // is system text.
    const Case cases[] = {
        {"tcp://127.0.0.1:" + refusedPort, "127.0.0.1:" + refusedPort, "refused",
         "Подключение к 127.0.0.1:" + refusedPort + " отклонено: "},
        {"rfc2217://[::1]:" + refusedPort, "[::1]:" + refusedPort, "refused",
         "Подключение к [::1]:" + refusedPort + " отклонено: "},
        // A name under .invalid never resolves.
        {"rtu+tcp://controller.invalid:502", "controller.invalid:502", "host_not_found",
         "Адрес не найден: controller.invalid:502: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // Each case starts its own poller; --cycles 1 never comes into play because the connection
        // fails first.
        StartPoll({"--port", c.port, "--cycles", "1"});
        const json event = NextEvent();
        ASSERT_FALSE(event.is_null()) << Errors();
        EXPECT_EQ(event["event"], "Ошибка подключения к " + c.link);
        EXPECT_EQ(event["cause"], c.cause);
        EXPECT_TRUE(event["error"].get<std::string>().starts_with(c.error)) << event.dump();
        EXPECT_TRUE(NextEvent(2s).is_null());
        EXPECT_EQ(poll_->Wait(10s), 3);
    }
}

TEST_F(PollProgram, UsageErrorEndsWithTwo) {
    // A period of 0 is rejected before any connection: nothing goes to standard output, the exit
    // status is 2, and standard error holds the message and the usage line.
    StartPoll({"--port", Link(), "--period", "0"});
    EXPECT_TRUE(NextEvent(5s).is_null());
    EXPECT_EQ(poll_->Wait(10s), 2);
    EXPECT_NE(Errors().find("--period expects"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("usage: korvinta-poll"), std::string::npos);
}

} // namespace
} // namespace korvinta::test
