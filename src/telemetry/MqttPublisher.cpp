/*
 * Carries a site's states and events from its outbox to the broker and passes incoming writes on.
 * PublishEvent and PublishState store an entry through Keep and then call Pump. Pump publishes
 * outbox entries after handedUpTo_, keeping at most HandedAtOnce unacknowledged, and maps each
 * message id to its entry id in inFlight_. OnAcknowledged removes the acknowledged entry from the
 * outbox and pumps again. The connection's handlers run on the main thread and keep connected_
 * current; OnConnected announces the site and resubscribes. Close publishes "offline" and serves
 * the main thread until the acknowledgements arrive or the time runs out.
 */
#include "telemetry/MqttPublisher.h"

#include "app/JournalDatabase.h"
#include "platform/Thread.h"
#include "telemetry/DiscoveryConfigs.h"

#include <ctime>
#include <utility>

namespace korvinta {
namespace {

// QoS 1 for every publish and subscription here.
constexpr int AtLeastOnce = 1;
// How long each CheckSynchronize call in Close may serve the main thread, in milliseconds.
constexpr int ServeStepMs = 50;

std::string Dumped(const nlohmann::ordered_json& json) {
    // Compact output that keeps non-ASCII text as UTF-8; invalid UTF-8 is replaced instead of
    // raising an exception.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

TMqttPublisher::TMqttPublisher(TMqttPublisherOptions options, TEventOutbox& outbox)
    : options_(std::move(options)), topics_(options_.Site), outbox_(outbox) {
    // The caller's settings are copied and given a per-site client id and a will of "offline" on
    // the status topic.
    TMqttSettings settings = options_.Connection;
    settings.ClientId = "korvinta-" + options_.Site;
    settings.WillTopic = topics_.Status;
    settings.WillPayload = "offline";
    // connection_ is built last, after every field its handlers use is ready, and as the last
    // field it is destroyed first.
    connection_ = std::make_unique<TMqttConnection>(
        settings, TMqttHandlers{
                      [this] { OnConnected(); },
                      [this](const std::string& reason) { OnRefused(reason); },
                      [this](const std::string& reason) { OnLost(reason); },
                      [this](int messageId) { OnAcknowledged(messageId); },
                      [this](const std::string& topic, const std::string& payload) {
                          OnMessage(topic, payload);
                      },
                  });
}

TMqttPublisher::~TMqttPublisher() {
    if (!closed_) {
        // A zero timeout still publishes "offline" while connected, but the wait loop's deadline
        // has passed at once, so nothing is awaited.
        Close(std::chrono::milliseconds(0));
    }
}

void TMqttPublisher::PublishEvent(const nlohmann::ordered_json& event) {
    // The event is stored with the current time. A store failure is told by Keep, and Pump then
    // hands over whatever is waiting.
    Keep([&] { outbox_.AddEvent(topics_.Event, event, std::time(nullptr)); });
    Pump();
}

void TMqttPublisher::PublishState(const nlohmann::ordered_json& state) {
    // The state is serialised to text before storing, unlike the event, which the outbox takes as
    // JSON.
    Keep([&] { outbox_.AddState(topics_.State, Dumped(state), handedUpTo_, std::time(nullptr)); });
    Pump();
}

void TMqttPublisher::PublishResult(const nlohmann::ordered_json& result) {
    if (connected_) {
        // Not stored and not retained; a refused publish is simply lost.
        connection_->Publish(topics_.SetResult, Dumped(result), AtLeastOnce, false);
    }
}

void TMqttPublisher::Close(std::chrono::milliseconds timeout) {
    closed_ = true;
    if (connected_) {
        // offline_ stays empty when the library refuses the publish; the loop then waits only for
        // inFlight_.
        offline_ = connection_->Publish(topics_.Status, "offline", AtLeastOnce, true);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The loop ends when the goodbye and every entry are acknowledged, when the link drops, or
        // at the deadline. Each CheckSynchronize lets the queued OnAcknowledged and OnLost calls
        // run so that these conditions can change.
        while ((offline_ || !inFlight_.empty()) && connected_ &&
               std::chrono::steady_clock::now() < deadline) {
            CheckSynchronize(ServeStepMs);
        }
    }
    connection_->Close();
    // After Close, Pump and PublishResult do nothing.
    connected_ = false;
}

void TMqttPublisher::OnConnected() {
    // Set before the publishes below and before Pump, which return early while this is false.
    connected_ = true;
    options_.Notice("Подключение к брокеру MQTT " + options_.Connection.Broker.Url());
    // The retained "online" replaces the retained "offline" that the will or an earlier Close
    // left.
    connection_->Publish(topics_.Status, "online", AtLeastOnce, true);
    if (options_.Discovery) {
        for (const TDiscoveryConfig& config : DiscoveryConfigs(options_.Site, options_.Writes)) {
            connection_->Publish(config.Topic, config.Payload, AtLeastOnce, true);
        }
    }
    if (options_.Writes) {
        // Subscriptions are made on every connection, since the clean session makes the broker
        // forget them.
        connection_->Subscribe(topics_.SetPeriod);
        connection_->Subscribe(topics_.SetLimit);
    }
    Pump();
}

void TMqttPublisher::OnRefused(const std::string& reason) {
    // Marks the refusal as told, so the loss that ends the attempt gives no second notice.
    refused_ = true;
    options_.Notice("Брокер MQTT " + options_.Connection.Broker.Url() +
                    " отклонил подключение: " + reason);
}

void TMqttPublisher::OnLost(const std::string& reason) {
    const std::string url = options_.Connection.Broker.Url();
    // The first loss after a connection is told as lost, and later failed attempts as no link.
    // exchange clears refused_, so only the one loss after a refusal is silent.
    if (connected_) {
        connected_ = false;
        options_.Notice("Потеря связи с брокером MQTT " + url + ": " + reason);
    } else if (!std::exchange(refused_, false)) { // a refused attempt ends the same way
        options_.Notice("Нет связи с брокером MQTT " + url + ": " + reason);
    }
}

void TMqttPublisher::OnAcknowledged(int messageId) {
    // The goodbye's acknowledgement clears offline_, which the wait loop in Close checks.
    if (offline_ == messageId) {
        offline_.reset();
        return;
    }
    const auto entry = inFlight_.find(messageId);
    if (entry == inFlight_.end()) {
        return; // the status, a discovery configuration or a write's outcome
    }
    const std::int64_t id = entry->second;
    inFlight_.erase(entry);
    // An entry leaves the outbox only after the broker has acknowledged it, and Pump then refills
    // the freed place.
    Keep([&] { outbox_.Remove(id); });
    Pump();
}

void TMqttPublisher::OnMessage(const std::string& topic, const std::string& payload) {
    // Topics other than the two set topics are ignored.
    if (topic == topics_.SetPeriod) {
        options_.Write("period", payload);
    } else if (topic == topics_.SetLimit) {
        options_.Write("limit", payload);
    }
}

void TMqttPublisher::Pump() {
    // Example: with 100 in flight, nothing is handed over; with 60 in flight, at most 40 entries
    // are asked for.
    if (!connected_ || inFlight_.size() >= HandedAtOnce) {
        return;
    }
    std::vector<TOutboxEntry> entries;
    // Reading after handedUpTo_ keeps entries that are still in flight from being handed over
    // twice.
    Keep([&] { entries = outbox_.After(handedUpTo_, HandedAtOnce - inFlight_.size()); });
    for (const TOutboxEntry& entry : entries) {
        const std::optional<int> messageId =
            connection_->Publish(entry.Topic, entry.Payload, AtLeastOnce, entry.Retained);
        if (!messageId) {
            return; // the link went meanwhile; the entry waits for the next connection
        }
        // handedUpTo_ advances only for an entry the library accepted, in outbox order.
        inFlight_.emplace(*messageId, entry.Id);
        handedUpTo_ = entry.Id;
    }
}

void TMqttPublisher::Keep(const std::function<void()>& operation) {
    try {
        operation();
        // A success resets the flag, so the next failure is told again; drops from overflow are
        // reported after each successful operation.
        storeFailed_ = false;
        TellDropped();
    } catch (const TJournalStoreError& error) {
        if (!storeFailed_) {
            storeFailed_ = true;
            options_.Notice(std::string("Очередь MQTT не сохраняется: ") + error.what());
        }
    }
}

void TMqttPublisher::TellDropped() {
    // A notice is given only when the count is nonzero.
    if (const std::uint64_t dropped = outbox_.TakeDropped(); dropped != 0) {
        options_.Notice("Очередь MQTT переполнена: удалено старейших записей: " +
                        std::to_string(dropped));
    }
}

} // namespace korvinta
