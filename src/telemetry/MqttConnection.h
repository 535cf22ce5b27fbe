#pragma once

// One client connection to an MQTT broker through libmosquitto. The library's own thread keeps
// the connection, reconnecting after a loss (1 s, growing to 30 s between attempts), and resends
// what the broker has not acknowledged; whatever it reports is handed to the main thread
// (TThread::Queue), where the handlers run. Every other call is made on the main thread too.
// The password is kept in memory only for the library; it is never part of a message.

#include "telemetry/BrokerAddress.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

struct mosquitto;
struct mosquitto_message;

namespace korvinta {

struct TMqttSettings {
    TBrokerAddress Broker;
    std::string CaFile; // for mqtts: the certificate authority; empty: the system's
    std::string User;   // empty: no login
    std::string Password;
    std::string ClientId;
    // The retained message the broker publishes when the connection is lost without a goodbye.
    std::string WillTopic;
    std::string WillPayload;
};

struct TMqttHandlers {
    std::function<void()> Connected;
    // The broker refused the connection (a wrong password); the library keeps trying.
    std::function<void(const std::string& reason)> Refused;
    // The connection was lost, or an attempt failed (no broker there, a certificate refused);
    // the library keeps trying.
    std::function<void(const std::string& reason)> Lost;
    // The broker has the message with this id.
    std::function<void(int messageId)> Acknowledged;
    std::function<void(const std::string& topic, const std::string& payload)> Message;
};

class TMqttConnection {
public:
    // Starts connecting; raises std::runtime_error with the library's reason when it cannot even
    // begin (a CA file that cannot be read).
    TMqttConnection(const TMqttSettings& settings, TMqttHandlers handlers);
    // Closes when Close was not called.
    ~TMqttConnection();
    TMqttConnection(const TMqttConnection&) = delete;
    TMqttConnection& operator=(const TMqttConnection&) = delete;

    // The message's id, or nothing when the library refused it (not connected, say).
    std::optional<int> Publish(const std::string& topic, const std::string& payload, int qos,
                               bool retain);
    bool Subscribe(const std::string& topic);
    // Says goodbye and stops the library's thread; nothing is reported afterwards.
    void Close();

private:
    static void OnConnect(mosquitto* client, void* self, int code);
    static void OnDisconnect(mosquitto* client, void* self, int code);
    static void OnPublish(mosquitto* client, void* self, int messageId);
    static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
    // A TLS handshake that fails on the library's thread is told only in its log.
    static void OnLog(mosquitto* client, void* self, int level, const char* text);
    // Runs the call on the main thread, unless the connection is closed by then.
    void Hand(std::function<void()> call);

    TMqttHandlers handlers_;
    mosquitto* client_ = nullptr;
    bool closed_ = false;
    // Whether the broker took the connection, and the last failure the log told since (each
    // told once until the next connection); the library calls from its thread and, while
    // connecting, from the caller's.
    std::mutex linkLock_;
    bool linked_ = false;
    std::string loggedFailure_;
};

} // namespace korvinta
