#pragma once

#include "sim/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvinta::test {

// A private MQTT broker for tests: the real mosquitto on a loopback port picked free, with its
// configuration, its saved sessions and retained messages in a folder of the test's. It can be
// stopped and started again on the same port with what it had saved. Killed and reaped at
// destruction.
class MosquittoProcess {
public:
    static constexpr const char* Binary = "/usr/sbin/mosquitto";

    // Anonymous clients, or only `login` (name, password) when given. With `tls`, only TLS,
    // with a certificate for 127.0.0.1 from a certificate authority of the test's (CaFile).
    explicit MosquittoProcess(std::filesystem::path folder,
                              std::optional<std::pair<std::string, std::string>> login = {},
                              bool tls = false);

    // Starts it (on the port it had, or a free one the first time) and waits until it accepts
    // connections; false when it did not.
    bool Start();
    // SIGTERM: it saves what it keeps and ends; then reaped.
    bool Stop();
    unsigned Port() const { return port_; }
    std::string Url() const {
        return (tls_ ? "mqtts://127.0.0.1:" : "mqtt://127.0.0.1:") + std::to_string(port_);
    }
    // The authority that signed the broker's certificate, and one that did not.
    std::filesystem::path CaFile() const { return folder_ / "ca.pem"; }
    std::filesystem::path OtherCaFile() const { return folder_ / "other-ca.pem"; }

private:
    std::filesystem::path folder_;
    std::optional<std::pair<std::string, std::string>> login_;
    bool tls_ = false;
    unsigned port_ = 0;
    ChildProcess process_;
};

// mosquitto_sub on the broker: each message as one line "topic payload". A `client` name keeps
// its session (and what was published for it meanwhile) while it is away.
class MqttSubscriber {
public:
    bool Start(unsigned port, const std::vector<std::string>& topics,
               const std::string& client = {});
    // The next message, or nothing when none came in time.
    std::optional<std::pair<std::string, std::string>> Next(std::chrono::milliseconds timeout);

private:
    ChildProcess process_;
};

// mosquitto_pub: one message, QoS 1; false when it could not be handed to the broker.
bool MqttPublish(unsigned port, const std::string& topic, const std::string& payload,
                 bool retain = false);

// The retained message of a topic, or nothing when none came in time.
std::optional<std::string> MqttRetained(unsigned port, const std::string& topic);

} // namespace korvinta::test
