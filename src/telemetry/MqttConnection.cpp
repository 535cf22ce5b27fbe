/*
 * Wraps one libmosquitto client so that everything it reports reaches the main thread. The
 * constructor creates the client with this object as its user data, registers the static
 * callbacks, and sets the will, the login and TLS before it starts the library's thread and an
 * asynchronous connect. The callbacks run on the library's thread, or on the caller's while
 * connecting. They update linked_ and loggedFailure_ under linkLock_ and pass each report to Hand.
 * Hand queues it for the main thread, where a handler runs only while Close has not been called.
 * Close stops the library's thread and drops queued reports, and the destructor closes before it
 * destroys the client.
 */
#include "telemetry/MqttConnection.h"

#include "platform/Thread.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace korvinta {
namespace {

// Keep-alive interval in seconds, handed to the asynchronous connect.
constexpr int KeepAliveSeconds = 30;
// QoS 1, used for the will and every subscription.
constexpr int AtLeastOnce = 1;

// The library's reason for a code; a system error with the system's text.
std::string LibraryReason(int code) {
    // MOSQ_ERR_ERRNO says the failure was a system call, so errno holds the real reason; it must
    // be read before anything else can overwrite it.
    return code == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(code);
}

void InitialiseLibrary() {
    static std::once_flag once;
    // The library's initialisation is process-wide; call_once keeps several connections from
    // running it more than once.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

} // namespace

TMqttConnection::TMqttConnection(const TMqttSettings& settings, TMqttHandlers handlers)
    : handlers_(std::move(handlers)) {
    InitialiseLibrary();
    // Clean session is on, and `this` becomes the user data that every static callback casts back
    // from `self`.
    client_ = mosquitto_new(settings.ClientId.c_str(), true, this);
    if (client_ == nullptr) {
        throw std::runtime_error("MQTT: " + std::string(std::strerror(errno)));
    }
    // A throwing constructor runs no destructor, so check destroys the client itself before
    // raising; otherwise client_ would be lost.
    const auto check = [this](int code, const char* what) {
        if (code != MOSQ_ERR_SUCCESS) {
            const std::string reason = LibraryReason(code);
            mosquitto_destroy(client_);
            throw std::runtime_error(std::string(what) + ": " + reason);
        }
    };
    mosquitto_connect_callback_set(client_, OnConnect);
    mosquitto_disconnect_callback_set(client_, OnDisconnect);
    mosquitto_publish_callback_set(client_, OnPublish);
    mosquitto_message_callback_set(client_, OnMessage);
    mosquitto_log_callback_set(client_, OnLog);
    // Reconnection waits 1 s at first and grows exponentially up to 30 s.
    mosquitto_reconnect_delay_set(client_, 1, 30, true);
    // The will goes out with the connect request, so it must be set before connecting; it is sent
    // with QoS 1 and retained.
    check(mosquitto_will_set(client_, settings.WillTopic.c_str(),
                             static_cast<int>(settings.WillPayload.size()),
                             settings.WillPayload.data(), AtLeastOnce, true),
          "MQTT will");
    if (!settings.User.empty()) {
        check(mosquitto_username_pw_set(client_, settings.User.c_str(), settings.Password.c_str()),
              "MQTT login");
    }
    // With no CA file, a null file and the system's certificate folder are passed; the error text
    // then names the CA file when one is given.
    if (settings.Broker.Tls) {
        // The peer is always checked: its certificate against the authority and its name.
        check(mosquitto_tls_set(
                  client_, settings.CaFile.empty() ? nullptr : settings.CaFile.c_str(),
                  settings.CaFile.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr),
              settings.CaFile.empty() ? "MQTT TLS" : settings.CaFile.c_str());
    }
    // The loop thread is started first so that the asynchronous connect and every retry happen on
    // it.
    check(mosquitto_loop_start(client_), "MQTT");
    // A first failure (the broker down) is no reason to stop: the library's thread retries.
    if (const int first = mosquitto_connect_async(client_, settings.Broker.Host.c_str(),
                                                  settings.Broker.Port, KeepAliveSeconds);
        first != MOSQ_ERR_SUCCESS) {
        // An immediate failure is reported as Lost through the main thread, like any later loss,
        // instead of failing the constructor.
        Hand([this, reason = LibraryReason(first)] { handlers_.Lost(reason); });
    }
}

TMqttConnection::~TMqttConnection() {
    Close();
    mosquitto_destroy(client_);
}

std::optional<int> TMqttConnection::Publish(const std::string& topic, const std::string& payload,
                                            int qos, bool retain) {
    int id = 0;
    // The id the library fills in is the one OnPublish reports on acknowledgement, and it is how
    // callers match the two.
    if (mosquitto_publish(client_, &id, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), qos, retain) != MOSQ_ERR_SUCCESS) {
        return std::nullopt;
    }
    return id;
}

bool TMqttConnection::Subscribe(const std::string& topic) {
    return mosquitto_subscribe(client_, nullptr, topic.c_str(), AtLeastOnce) == MOSQ_ERR_SUCCESS;
}

void TMqttConnection::Close() {
    // Idempotent, so the destructor can call it after an explicit Close without disconnecting
    // twice.
    if (closed_) {
        return;
    }
    closed_ = true;
    mosquitto_disconnect(client_);
    // The thread ends once the goodbye is sent; a thread stuck on a dead link is not waited for.
    mosquitto_loop_stop(client_, false);
    // Reports already queued for this object are dropped; the closed_ test in Hand covers any
    // queued after this point.
    TThread::RemoveQueuedEvents(this);
}

void TMqttConnection::Hand(std::function<void()> call) {
    // Queued with this object as the key, which is what RemoveQueuedEvents(this) matches.
    TThread::Queue(this, [this, call = std::move(call)] {
        if (!closed_) {
            call();
        }
    });
}

void TMqttConnection::OnConnect(mosquitto* /*client*/, void* self, int code) {
    auto& connection = *static_cast<TMqttConnection*>(self);
    {
        // The lock guards against OnLog touching the same fields from another thread.
        std::lock_guard lock(connection.linkLock_);
        // A code of 0 means the broker accepted. Clearing loggedFailure_ lets a failure already
        // told be told again after this connection.
        connection.linked_ = code == 0;
        connection.loggedFailure_.clear();
    }
    if (code == 0) {
        connection.Hand([&connection] { connection.handlers_.Connected(); });
    } else {
        // The refusal text is copied into the call, because the call runs later on the main
        // thread.
        connection.Hand([&connection, reason = std::string(mosquitto_connack_string(code))] {
            connection.handlers_.Refused(reason);
        });
    }
}

void TMqttConnection::OnDisconnect(mosquitto* /*client*/, void* self, int code) {
    auto& connection = *static_cast<TMqttConnection*>(self);
    {
        std::lock_guard lock(connection.linkLock_);
        connection.linked_ = false;
    }
    connection.Hand(
        [&connection, reason = LibraryReason(code)] { connection.handlers_.Lost(reason); });
}

void TMqttConnection::OnLog(mosquitto* /*client*/, void* self, int level, const char* text) {
    auto& connection = *static_cast<TMqttConnection*>(self);
    // Only error-level log lines can become reports.
    if (level != MOSQ_LOG_ERR) {
        return;
    }
    {
        std::lock_guard lock(connection.linkLock_);
        // While linked, a loss is told by OnDisconnect, so log errors are ignored. An identical
        // text is told once. Example: a certificate refused on every retry becomes one Lost until
        // OnConnect clears loggedFailure_.
        if (connection.linked_ || connection.loggedFailure_ == text) {
            return;
        }
        connection.loggedFailure_ = text;
    }
    connection.Hand(
        [&connection, reason = std::string(text)] { connection.handlers_.Lost(reason); });
}

void TMqttConnection::OnPublish(mosquitto* /*client*/, void* self, int messageId) {
    auto& connection = *static_cast<TMqttConnection*>(self);
    // messageId is the id Publish returned for that message.
    connection.Hand([&connection, messageId] { connection.handlers_.Acknowledged(messageId); });
}

void TMqttConnection::OnMessage(mosquitto* /*client*/, void* self,
                                const mosquitto_message* message) {
    auto& connection = *static_cast<TMqttConnection*>(self);
    // The library's message is valid only during the callback, so topic and payload are copied.
    // payloadlen is used because the payload is not NUL-terminated.
    std::string payload(static_cast<const char*>(message->payload),
                        static_cast<std::size_t>(message->payloadlen));
    connection.Hand(
        [&connection, topic = std::string(message->topic), payload = std::move(payload)] {
            connection.handlers_.Message(topic, payload);
        });
}

} // namespace korvinta
