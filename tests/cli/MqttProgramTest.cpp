// korvinta-poll as a site's dispatch service, against korvinta-sim and a private mosquitto.

#include "cli/PollEvents.h"
#include "sim/ChildProcess.h"
#include "sim/SimProcess.h"
#include "telemetry/MosquittoProcess.h"

#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <memory>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string Connected = "Подключение к брокеру MQTT ";
const std::string Cycle = "Запрос параметров";

using Message = std::pair<std::string, std::string>;

class MqttProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.Start({"--listen", "0", "--speed", "0"}));
        std::filesystem::create_directory(BrokerFolder());
    }

    std::filesystem::path BrokerFolder() const { return folder_.Path() / "broker"; }
    std::string ErrorsPath() const { return (folder_.Path() / "poll.err").string(); }
    std::string Errors() const { return ReadFileText(ErrorsPath()); }
    // What the poller printed and wrote on standard error: the story of a failed wait.
    std::string Output() const {
        std::string text;
        for (const json& line : printed_) {
            text += line.dump() + "\n";
        }
        return text + Errors();
    }

    // The poller on the simulator, about one cycle a second, for the site "s1".
    void StartPoll(MosquittoProcess& broker, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = {KORVINTA_POLL_BINARY,
                                         "--port",
                                         "tcp://127.0.0.1:" + std::to_string(sim_.ListenPort()),
                                         "--period",
                                         "7",
                                         "--write-read-delay",
                                         "0",
                                         "--site",
                                         "s1",
                                         "--mqtt",
                                         broker.Url(),
                                         "--store",
                                         (folder_.Path() / "store.sqlite3").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        poll_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(poll_->Spawn(argv, ErrorsPath()));
        printed_.clear();
    }

    // Reads printed lines until one whose event starts with `start`; the line, or null.
    json WaitFor(const std::string& start, std::chrono::milliseconds timeout = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const json line = NextPollEvent(*poll_, 30s);
            if (line.is_null()) {
                break;
            }
            printed_.push_back(line);
            if (line["event"].get<std::string>().starts_with(start)) {
                return line;
            }
        }
        return json();
    }
    // Waits for `count` more cycles; false when they did not come.
    bool Cycles(int count) {
        for (int n = 0; n < count; ++n) {
            if (WaitFor(Cycle).is_null()) {
                return false;
            }
        }
        return true;
    }
    // Reads what is left of the output until the program ends.
    void ReadToEnd() {
        for (json line = NextPollEvent(*poll_, 15s); !line.is_null();
             line = NextPollEvent(*poll_, 15s)) {
            printed_.push_back(line);
        }
    }
    // The retained message of a topic, asked until it satisfies `good`.
    std::optional<std::string> Retained(const MosquittoProcess& broker, const std::string& topic,
                                        const std::function<bool(const std::string&)>& good) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (auto message = MqttRetained(broker.Port(), topic); message && good(*message)) {
                return message;
            }
        }
        return std::nullopt;
    }

    TempFolder folder_;
    SimProcess sim_;
    std::unique_ptr<ChildProcess> poll_;
    std::vector<json> printed_;
};

TEST_F(MqttProgram, RetainedStateAndStatusArriveAndOfflineFollowsEveryEnd) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        MosquittoProcess broker(BrokerFolder());
        ASSERT_TRUE(broker.Start());
        StartPoll(broker, {"--ha-discovery"});
        ASSERT_FALSE(WaitFor(Connected + broker.Url()).is_null()) << Errors();
        ASSERT_TRUE(Cycles(1)) << Errors();
        const auto discovery = MqttRetained(
            broker.Port(), "homeassistant/sensor/korvinta_s1/internal_temperature/config");
        ASSERT_TRUE(discovery.has_value());
        EXPECT_EQ(json::parse(*discovery)["state_topic"], "korvinta/s1/state");

        const auto state = Retained(broker, "korvinta/s1/state",
                                    [](const std::string& text) { return !text.empty(); });
        ASSERT_TRUE(state.has_value());
        const json parsed = json::parse(*state);
        EXPECT_EQ(parsed["record"]["LimitTemperature"], 25) << *state;
        EXPECT_EQ(parsed["record"]["Conditioners"].size(), 9u);
        EXPECT_EQ(parsed["time"].get<std::string>().size(), 29u);
        EXPECT_FALSE(parsed.contains("failure"));

        MqttSubscriber status;
        ASSERT_TRUE(status.Start(broker.Port(), {"korvinta/s1/status"}));
        EXPECT_EQ(status.Next(10s), Message("korvinta/s1/status", "online"));
        // Killed, the broker sends the will; stopped, the poller says goodbye itself.
        ASSERT_TRUE(poll_->Signal(signal));
        EXPECT_EQ(status.Next(10s), Message("korvinta/s1/status", "offline"));
        EXPECT_EQ(poll_->Wait(10s), signal == SIGKILL ? 128 + SIGKILL : 0) << Errors();
        EXPECT_EQ(MqttRetained(broker.Port(), "korvinta/s1/status"), "offline");
    }
}

TEST_F(MqttProgram, EveryEventOfABrokerGapArrivesOnceInOrderAndTheStateIsTheNewest) {
    MosquittoProcess broker(BrokerFolder());
    ASSERT_TRUE(broker.Start());
    MqttSubscriber events; // its session, kept by the broker, outlives the broker's restart
    ASSERT_TRUE(events.Start(broker.Port(), {"korvinta/s1/event"}, "watcher"));
    StartPoll(broker);
    ASSERT_FALSE(WaitFor(Connected).is_null()) << Errors();
    ASSERT_TRUE(Cycles(2)) << Errors();

    ASSERT_TRUE(broker.Stop());
    ASSERT_FALSE(WaitFor("Потеря связи с брокером MQTT " + broker.Url()).is_null());
    ASSERT_TRUE(Cycles(3)) << Errors();
    ASSERT_TRUE(broker.Start());
    ASSERT_FALSE(WaitFor(Connected).is_null()) << Errors();
    ASSERT_TRUE(Cycles(2)) << Errors();
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    ReadToEnd();
    ASSERT_EQ(poll_->Wait(10s), 0) << Errors();

    // What the poller printed, apart from its own words about the broker, are the events,
    // numbered from 1; those printed between the loss and the return are the gap's.
    std::vector<std::string> printedEvents;
    std::size_t gapFirst = 0;
    std::size_t gapEnd = 0;
    std::string lastCycleTime;
    for (const json& line : printed_) {
        const std::string event = line["event"];
        if (event.starts_with("Потеря связи с брокером MQTT")) {
            gapFirst = printedEvents.size() + 1;
        } else if (event.starts_with(Connected) && gapFirst != 0 && gapEnd == 0) {
            gapEnd = printedEvents.size() + 1;
        } else if (event.find("MQTT") == std::string::npos) {
            printedEvents.push_back(event);
        }
        if (event == Cycle) {
            lastCycleTime = line["time"];
        }
    }
    ASSERT_GE(gapEnd, gapFirst + 3);
    // QoS 1: a message the broker took but could not acknowledge before it went is sent again,
    // and the numbers let a subscriber drop it. The gap's events are sent once.
    std::vector<std::string> received;
    std::map<std::size_t, int> times;
    for (auto message = events.Next(5s); message; message = events.Next(3s)) {
        const json event = json::parse(message->second);
        const std::size_t seq = event["seq"];
        if (++times[seq] > 1) {
            EXPECT_LT(seq, gapFirst) << message->second;
            continue;
        }
        EXPECT_EQ(seq, received.size() + 1) << message->second;
        received.push_back(event["event"]);
    }
    EXPECT_EQ(received, printedEvents);
    for (std::size_t seq = gapFirst; seq < gapEnd; ++seq) {
        EXPECT_EQ(times[seq], 1) << seq;
    }

    const auto state = MqttRetained(broker.Port(), "korvinta/s1/state");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(json::parse(*state)["time"], lastCycleTime);

    // The numbers go on after a restart (the run goes on until its first event has gone out:
    // one that ends before it has reached the broker keeps it in the outbox).
    StartPoll(broker, {});
    const auto next = events.Next(30s);
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    ReadToEnd();
    ASSERT_EQ(poll_->Wait(10s), 0) << Errors();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(json::parse(next->second)["seq"], received.size() + 1) << next->second;
}

TEST_F(MqttProgram, WritesAreTakenOnlyWhenAllowedCheckedJournalledAndReadBack) {
    MosquittoProcess broker(BrokerFolder());
    ASSERT_TRUE(broker.Start());
    MqttSubscriber results;
    ASSERT_TRUE(results.Start(broker.Port(), {"korvinta/s1/set/result"}));

    // Without --mqtt-writes nothing is subscribed: the write never reaches the controller.
    StartPoll(broker);
    ASSERT_FALSE(WaitFor(Connected).is_null()) << Errors();
    ASSERT_TRUE(Cycles(1));
    ASSERT_TRUE(MqttPublish(broker.Port(), "korvinta/s1/set/limit", "30"));
    for (int n = 0; n < 3; ++n) {
        const json cycle = WaitFor(Cycle);
        ASSERT_FALSE(cycle.is_null());
        EXPECT_EQ(cycle["record"]["LimitTemperature"], 25);
    }
    EXPECT_FALSE(results.Next(1s).has_value());
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    ASSERT_EQ(poll_->Wait(10s), 0) << Errors();

    StartPoll(broker, {"--mqtt-writes"});
    ASSERT_FALSE(WaitFor(Connected).is_null()) << Errors();
    ASSERT_TRUE(Cycles(1)); // subscribed by now
    ASSERT_TRUE(MqttPublish(broker.Port(), "korvinta/s1/set/limit", "30"));
    EXPECT_FALSE(WaitFor("Изменена предельная температура: 25 °C → 30 °C (по MQTT)").is_null());
    const json readBack = WaitFor(Cycle);
    ASSERT_FALSE(readBack.is_null());
    EXPECT_EQ(readBack["record"]["LimitTemperature"], 30);
    auto result = results.Next(10s);
    ASSERT_TRUE(result.has_value());
    json outcome = json::parse(result->second);
    EXPECT_EQ(outcome["parameter"], "limit");
    EXPECT_EQ(outcome["value"], 30);
    EXPECT_EQ(outcome["result"], "ok");

    // Outside what the parameter dialog allows: refused, nothing written.
    ASSERT_TRUE(MqttPublish(broker.Port(), "korvinta/s1/set/period", "35"));
    EXPECT_FALSE(WaitFor("Запись по MQTT отклонена: период переключения").is_null());
    result = results.Next(10s);
    ASSERT_TRUE(result.has_value());
    outcome = json::parse(result->second);
    EXPECT_EQ(outcome["parameter"], "period");
    EXPECT_EQ(outcome["result"], "refused");
    EXPECT_FALSE(outcome.contains("value"));
    const json after = WaitFor(Cycle);
    ASSERT_FALSE(after.is_null());
    EXPECT_EQ(after["record"]["SwitchPeriod"], 60);
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    EXPECT_EQ(poll_->Wait(10s), 0) << Errors();
}

TEST_F(MqttProgram, APasswordComesFromItsFileAndAWrongOneIsRefusedRetriedAndNeverShown) {
    const std::string password = "s3cret-Pw";
    MosquittoProcess broker(BrokerFolder(), Message("poller", password));
    ASSERT_TRUE(broker.Start());
    const std::filesystem::path right = folder_.Path() / "right.pw";
    const std::filesystem::path wrong = folder_.Path() / "wrong.pw";
    WriteFileText(right, password + "\n");
    WriteFileText(wrong, "not-" + password + "\n");

    StartPoll(broker, {"--mqtt-user", "poller", "--mqtt-password-file", right.string()});
    ASSERT_FALSE(WaitFor(Connected).is_null()) << Errors();
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    ASSERT_EQ(poll_->Wait(10s), 0) << Errors();

    StartPoll(broker, {"--mqtt-user", "poller", "--mqtt-password-file", wrong.string()});
    for (int attempt = 0; attempt < 2; ++attempt) {
        const json refused = WaitFor("Брокер MQTT " + broker.Url() + " отклонил подключение: ");
        ASSERT_FALSE(refused.is_null()) << Errors();
    }
    ASSERT_TRUE(Cycles(1)); // polling goes on regardless
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    ReadToEnd();
    ASSERT_EQ(poll_->Wait(10s), 0) << Errors();
    for (const json& line : printed_) {
        EXPECT_EQ(line.dump().find(password), std::string::npos) << line.dump();
    }
    EXPECT_EQ(Errors().find(password), std::string::npos);

    // A password file that cannot be read ends the run before it starts, naming the file.
    const std::string missing = (folder_.Path() / "missing.pw").string();
    StartPoll(broker, {"--mqtt-user", "poller", "--mqtt-password-file", missing});
    EXPECT_EQ(poll_->Wait(10s), 4);
    EXPECT_NE(Errors().find(missing + ": "), std::string::npos) << Errors();
}

// The broker's certificate is checked against the authority given; another one is refused.
TEST_F(MqttProgram, ATlsBrokerIsCheckedAgainstTheGivenAuthority) {
    MosquittoProcess broker(BrokerFolder(), std::nullopt, true);
    ASSERT_TRUE(broker.Start());
    StartPoll(broker, {"--mqtt-ca", broker.CaFile().string()});
    ASSERT_FALSE(WaitFor(Connected + broker.Url()).is_null()) << Errors();
    ASSERT_TRUE(Cycles(1));
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    ASSERT_EQ(poll_->Wait(10s), 0) << Errors();

    StartPoll(broker, {"--mqtt-ca", broker.OtherCaFile().string()});
    ASSERT_FALSE(WaitFor("Нет связи с брокером MQTT " + broker.Url() + ": ").is_null()) << Output();
    ASSERT_TRUE(Cycles(2));
    ASSERT_TRUE(poll_->Signal(SIGTERM));
    ReadToEnd();
    ASSERT_EQ(poll_->Wait(10s), 0) << Errors();
    for (const json& line : printed_) {
        EXPECT_FALSE(line["event"].get<std::string>().starts_with(Connected)) << line.dump();
    }
}

// Bad input ends the run as a usage error before anything is opened.
TEST_F(MqttProgram, BadSitesBrokersAndSettingsFilesAreUsageErrors) {
    const std::filesystem::path junk = folder_.Path() / "junk.ini";
    WriteFileText(junk, "[Poll]\nsite = s1\n\x01\x02 garbage\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--site", "a/b", "--mqtt", "mqtt://127.0.0.1"},
        {"--site", "a b", "--mqtt", "mqtt://127.0.0.1"},
        {"--site", "s1", "--mqtt", "mqtt://:1883"},
        {"--config", junk.string()},
    };
    for (const std::vector<std::string>& extra : cases) {
        SCOPED_TRACE(extra[1]);
        std::vector<std::string> argv = {KORVINTA_POLL_BINARY, "--port", "tcp://127.0.0.1:1"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ChildProcess poll;
        ASSERT_TRUE(poll.Spawn(argv, ErrorsPath()));
        EXPECT_FALSE(poll.ReadLine(2s).has_value());
        EXPECT_EQ(poll.Wait(10s), 2);
        EXPECT_NE(Errors().find("usage: korvinta-poll"), std::string::npos) << Errors();
    }
}

} // namespace
} // namespace korvinta::test
