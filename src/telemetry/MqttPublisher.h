#pragma once

// A site's dispatch over MQTT: its status (retained "online", "offline" as the will and on a
// clean stop), its last cycle (retained), its numbered journal events, optionally the hub's
// discovery configurations, and the parameter writes it takes when allowed. States and events
// go through the site's outbox and are handed to the broker in order while it is there; an entry
// leaves the outbox once the broker has acknowledged it.
//
// Main thread only; the connection hands everything the library reports to the main thread.

#include "telemetry/EventOutbox.h"
#include "telemetry/MqttConnection.h"
#include "telemetry/SiteTopics.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace korvinta {

struct TMqttPublisherOptions {
    TMqttSettings Connection; // its client id and will are the publisher's
    std::string Site;
    bool Discovery = false;
    bool Writes = false;
    // What happened to the link or the outbox, for the operator (Russian).
    std::function<void(const std::string& text)> Notice;
    // A write that arrived on a set topic: the parameter ("period", "limit") and the payload.
    std::function<void(const std::string& parameter, const std::string& payload)> Write;
};

class TMqttPublisher {
public:
    // How many entries of the outbox are handed to the library before it acknowledges them.
    static constexpr std::size_t HandedAtOnce = 100;

    TMqttPublisher(TMqttPublisherOptions options, TEventOutbox& outbox);
    // Closes without waiting when Close was not called: "offline" still goes out ahead of the
    // goodbye while the link is up.
    ~TMqttPublisher();
    TMqttPublisher(const TMqttPublisher&) = delete;
    TMqttPublisher& operator=(const TMqttPublisher&) = delete;

    void PublishEvent(const nlohmann::ordered_json& event);
    void PublishState(const nlohmann::ordered_json& state);
    // At most once, and only while connected: a write's outcome is of no use later.
    void PublishResult(const nlohmann::ordered_json& result);
    // Hands over what is in flight and publishes "offline", serving the main thread until the
    // broker has acknowledged both or the time is up; then says goodbye.
    void Close(std::chrono::milliseconds timeout);

    bool Connected() const { return connected_; }

private:
    void OnConnected();
    void OnRefused(const std::string& reason);
    void OnLost(const std::string& reason);
    void OnAcknowledged(int messageId);
    void OnMessage(const std::string& topic, const std::string& payload);
    // Hands the outbox's next entries to the library.
    void Pump();
    // Runs an outbox operation; a failing store is told once and the entry is lost.
    void Keep(const std::function<void()>& operation);
    void TellDropped();

    TMqttPublisherOptions options_;
    const TSiteTopics topics_;
    TEventOutbox& outbox_;
    bool connected_ = false;
    bool closed_ = false;
    bool refused_ = false; // the failed attempt has been told already
    bool storeFailed_ = false;
    std::int64_t handedUpTo_ = 0;                    // the last outbox entry handed over
    std::unordered_map<int, std::int64_t> inFlight_; // message id → outbox entry
    std::optional<int> offline_;                     // the goodbye's message id
    std::unique_ptr<TMqttConnection> connection_;    // last: reports only to a whole object
};

} // namespace korvinta
