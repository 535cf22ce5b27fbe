#pragma once

#include "app/ConnectionSession.h"
#include "app/ThreadMessage.h"
#include "cli/PollOptions.h"
#include "telemetry/EventOutbox.h"
#include "telemetry/MqttPublisher.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvinta {

// korvinta-poll as a site's dispatch service: every event it prints goes to the MQTT broker as
// a numbered event, every cycle as the site's state, and writes that arrive over MQTT (when
// allowed) go to the controller through the same checks and the same request as the parameter
// dialog's, journalled as made "по MQTT", their outcome published.
//
// Main thread only, like the session it serves.
class PollDispatch {
public:
    using TPrint = std::function<void(const nlohmann::ordered_json& line)>;
    using TPost = std::function<bool(const TThreadMessage& message)>;

    // Opens the site's store and starts connecting to the broker. Raises std::runtime_error (and
    // TJournalStoreError) with the reason when it cannot.
    PollDispatch(const PollOptions& options, TPrint print, TPost post);
    ~PollDispatch();
    PollDispatch(const PollDispatch&) = delete;
    PollDispatch& operator=(const PollDispatch&) = delete;

    // The writes carried out before a cycle: each one that came over MQTT is journalled (printed
    // and published) and its outcome published. Called before the cycle's own line.
    void Audit(const TSessionEvent& event);
    // An event the poller has printed as `line`.
    void Publish(const TSessionEvent& event, const nlohmann::ordered_json& line);
    // Hands over what is left and says goodbye, for at most `timeout`.
    void Close(std::chrono::milliseconds timeout);

    // The site's store: --store, else $STATE_DIRECTORY/journal.sqlite3 (a service's own folder),
    // else the user's data folder's korvinta/sites/<site>/journal.sqlite3.
    static std::filesystem::path StorePath(const PollOptions& options);

private:
    struct TPendingWrite {
        std::string Parameter;
        TThreadMessage Message;
    };

    void Write(const std::string& parameter, const std::string& payload);
    void Result(const std::string& parameter, std::int32_t value, const std::string& result,
                const std::string& error);

    const TPrint print_;
    const TPost post_;
    std::deque<TPendingWrite> pending_; // posted, not yet seen carried out
    // The parameters as the last cycle read them: the "before" of a write's journal entry.
    std::int32_t switchPeriod_ = 0;
    std::int32_t limitTemperature_ = 0;
    TEventOutbox outbox_;
    std::optional<TMqttPublisher> publisher_; // last: it reports into the members above
};

} // namespace korvinta
