// The publisher against a real broker, on this test's main thread.

#include "telemetry/MqttPublisher.h"

#include "platform/ServeMainThread.h"
#include "platform/TempFolder.h"
#include "telemetry/MosquittoProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;

class MqttPublisherTest : public ::testing::Test {
protected:
    // Points the publisher at this test's broker under site p, so its topics are korvinta/p/...;
    // notices are collected for Noticed, and Write does nothing.
    TMqttPublisherOptions Options() {
        TMqttPublisherOptions options;
        options.Connection.Broker = TBrokerAddress::Parse(broker_.Url());
        options.Site = "p";
        options.Notice = [this](const std::string& text) { notices_.push_back(text); };
        options.Write = [](const std::string&, const std::string&) {};
        return options;
    }
    bool Noticed(const std::string& start) const {
        return std::any_of(notices_.begin(), notices_.end(),
                           [&](const std::string& text) { return text.starts_with(start); });
    }
    // Every message the subscriber has until none comes for a while.
    std::vector<std::pair<std::string, std::string>> Received(MqttSubscriber& subscriber) {
        std::vector<std::pair<std::string, std::string>> messages;
        // Ends after 1.5 s without a message, so it returns only once the traffic has settled.
        while (auto message = subscriber.Next(1500ms)) {
            messages.push_back(*message);
        }
        return messages;
    }

    TempFolder folder_;
    // Built but not started; each test starts it when its scenario needs it.
    MosquittoProcess broker_{folder_.Path()};
    std::vector<std::string> notices_;
};

TEST_F(MqttPublisherTest, StatusEventsAndStatesReachTheBrokerInOrderAndLeaveTheOutbox) {
    ASSERT_TRUE(broker_.Start());
    MqttSubscriber subscriber;
    ASSERT_TRUE(subscriber.Start(broker_.Port(), {"korvinta/p/#"}));
    // ServeFor and ServeUntil serve this main thread for a time or until the condition holds,
    // which is what lets the publisher on this thread make progress.
    ServeFor(300); // the subscriber is in before anything is published
    TEventOutbox outbox(folder_.Path() / "store.sqlite3", "p");
    TMqttPublisher publisher(Options(), outbox);
    ASSERT_TRUE(ServeUntil([&] { return publisher.Connected(); }));
    EXPECT_TRUE(Noticed("Подключение к брокеру MQTT " + broker_.Url()));
    publisher.PublishEvent({{"event", "a"}});
    publisher.PublishState({{"time", "t1"}});
    publisher.PublishEvent({{"event", "b"}});
    // An empty outbox means every queued message was handed to the broker.
    ASSERT_TRUE(ServeUntil([&] { return outbox.Count() == 0; }));
    // Closing within 3 s publishes offline before disconnecting, as the expected list shows.
    publisher.Close(3s);
    EXPECT_FALSE(publisher.Connected());

    // Events get a seq that starts at 1 and comes first in the JSON, while states carry none;
    // everything arrives in publish order between online and offline.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"korvinta/p/status", "online"},          {"korvinta/p/event", R"({"seq":1,"event":"a"})"},
        {"korvinta/p/state", R"({"time":"t1"})"}, {"korvinta/p/event", R"({"seq":2,"event":"b"})"},
        {"korvinta/p/status", "offline"},
    };
    EXPECT_EQ(Received(subscriber), expected);
    // The broker also kept the state as the retained message of its topic.
    EXPECT_EQ(MqttRetained(broker_.Port(), "korvinta/p/state"), "{\"time\":\"t1\"}");
}

TEST_F(MqttPublisherTest, WhileTheBrokerIsAwayNothingIsLostAndItAllFollowsInOrder) {
    ASSERT_TRUE(broker_.Start());
    MqttSubscriber subscriber; // keeps its session through the broker's restart
    ASSERT_TRUE(
        subscriber.Start(broker_.Port(), {"korvinta/p/event", "korvinta/p/state"}, "watcher"));
    ServeFor(300);
    TEventOutbox outbox(folder_.Path() / "store.sqlite3", "p");
    TMqttPublisher publisher(Options(), outbox);
    ASSERT_TRUE(ServeUntil([&] { return publisher.Connected(); }));
    publisher.PublishEvent({{"event", "before"}});
    ASSERT_TRUE(ServeUntil([&] { return outbox.Count() == 0; }));

    ASSERT_TRUE(broker_.Stop());
    // Losing the broker must be noticed, with a notice that names its URL.
    ASSERT_TRUE(ServeUntil([&] { return !publisher.Connected(); }));
    EXPECT_TRUE(Noticed("Потеря связи с брокером MQTT " + broker_.Url()));
    for (int n = 1; n <= 4; ++n) {
        publisher.PublishEvent({{"event", "gap " + std::to_string(n)}});
        publisher.PublishState({{"state", n}});
    }
    // Events queue one by one, while a newer state replaces the older unsent one, so 4 + 1.
    EXPECT_EQ(outbox.Count(), 5u); // four events and only the newest state

    ASSERT_TRUE(broker_.Start());
    // Up to 60 s, leaving time for the publisher to reconnect on its own.
    ASSERT_TRUE(ServeUntil([&] { return outbox.Count() == 0; }, 60s));
    publisher.Close(3s);

    std::vector<std::string> expected = {R"({"seq":1,"event":"before"})"};
    for (int n = 1; n <= 4; ++n) {
        // seq keeps counting across the outage, so the gap events are 2 to 5; for example, n = 1
        // gives {"seq":2,"event":"gap 1"}.
        expected.push_back(R"({"seq":)" + std::to_string(n + 1) + R"(,"event":"gap )" +
                           std::to_string(n) + R"("})");
    }
    std::vector<std::string> events;
    std::vector<std::string> states;
    for (const auto& [topic, payload] : Received(subscriber)) {
        (topic == "korvinta/p/event" ? events : states).push_back(payload);
    }
    EXPECT_EQ(events, expected);
    // Only the newest state, once for the session and perhaps again as the retained one when
    // the subscriber subscribes anew.
    ASSERT_FALSE(states.empty());
    for (const std::string& state : states) {
        EXPECT_EQ(state, R"({"state":4})");
    }
}

TEST_F(MqttPublisherTest, ABrokerThatIsNotThereIsWaitedForAndTheOutboxKeepsWhatComes) {
    TEventOutbox outbox(folder_.Path() / "store.sqlite3", "p");
    // The port is picked at the first start: reserve it by starting once.
    ASSERT_TRUE(broker_.Start());
    // Stopped again, so the publisher starts with no broker on a known port.
    ASSERT_TRUE(broker_.Stop());
    TMqttPublisher publisher(Options(), outbox);
    publisher.PublishEvent({{"event", "waiting"}});
    // Half a second of serving gives it a chance to try connecting and fail.
    ServeFor(500);
    EXPECT_FALSE(publisher.Connected());
    // The event waits in the outbox until the broker comes.
    EXPECT_EQ(outbox.Count(), 1u);
    ASSERT_TRUE(broker_.Start());
    ASSERT_TRUE(ServeUntil([&] { return outbox.Count() == 0; }, 60s));
    publisher.Close(3s);
}

} // namespace
} // namespace korvinta::test
