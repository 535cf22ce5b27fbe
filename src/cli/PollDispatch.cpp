/*
 * Bridges korvinta-poll's session to MQTT. The constructor opens the site's outbox store and
 * builds the publisher, whose Notice and Write callbacks call back into this object. A write
 * arriving over MQTT is checked, posted to the controller and queued in pending_. Audit later
 * matches each cycle's carried-out writes against the front of that queue and journals them, using
 * as the "before" value what Publish kept from the last good cycle. Each outcome, whether refused,
 * failed or done, is published through Result.
 */
#include "cli/PollDispatch.h"

#include "app/OperatorActs.h"
#include "app/RegisterMap.h"
#include "app/UserFolders.h"
#include "cli/PollEvent.h"
#include "platform/FileContents.h"
#include "telemetry/MqttWrite.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace korvinta {
namespace {

constexpr std::size_t MaxPasswordSize = 4096;
// The journal's name of who made a write.
constexpr const char* ByMqtt = "по MQTT";

// An empty name means no password. Trailing newlines and carriage returns are stripped, so a file
// ending in "secret\r\n" gives "secret".
std::string Password(const std::string& fileName) {
    if (fileName.empty()) {
        return {};
    }
    // Anything but a regular file of at most MaxPasswordSize bytes, such as a missing file or a
    // folder, is reported through the default case.
    const TSmallFile file = ReadSmallFileState(fileName, MaxPasswordSize);
    switch (file.State) {
    case sfsRead:
        break;
    case sfsUnreadable:
        throw std::runtime_error("--mqtt-password-file " + fileName + ": " +
                                 std::strerror(file.Error));
    default:
        throw std::runtime_error("--mqtt-password-file " + fileName +
                                 ": no regular file of at most 4096 bytes");
    }
    std::string password = file.Contents;
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
        password.pop_back();
    }
    return password;
}

// The outbox's retention as a duration; for example, 7 days is 168 hours, or 604800 s.
std::chrono::seconds Days(std::int32_t days) {
    return std::chrono::hours(24) * days;
}

} // namespace

std::filesystem::path PollDispatch::StorePath(const PollOptions& options) {
    if (!options.Store.empty()) {
        return options.Store;
    }
    // systemd lists the service's state folders separated by colons; the first is its own.
    if (const char* state = std::getenv("STATE_DIRECTORY"); state != nullptr && *state == '/') {
        // Only an absolute path is taken; "/var/lib/a:/var/lib/b" gives "/var/lib/a".
        const std::string first = std::string(state).substr(0, std::string(state).find(':'));
        return std::filesystem::path(first) / "journal.sqlite3";
    }
    return XdgFolder("XDG_DATA_HOME", ".local/share") / "korvinta" / "sites" / options.Site /
           "journal.sqlite3";
}

PollDispatch::PollDispatch(const PollOptions& options, TPrint print, TPost post)
    : print_(std::move(print)), post_(std::move(post)),
      outbox_(StorePath(options), options.Site, Days(options.OutboxDays)) {
    TMqttPublisherOptions publisher;
    // Requires options.Mqtt to hold a broker.
    publisher.Connection.Broker = *options.Mqtt;
    publisher.Connection.CaFile = options.MqttCa;
    publisher.Connection.User = options.MqttUser;
    publisher.Connection.Password = Password(options.MqttPasswordFile);
    publisher.Site = options.Site;
    publisher.Discovery = options.HaDiscovery;
    publisher.Writes = options.MqttWrites;
    // Both callbacks capture this, so they must not outlive the object; publisher_ is destroyed
    // first, because it is declared last.
    publisher.Notice = [this](const std::string& text) {
        print_(PollEvent(text, std::chrono::system_clock::now()));
    };
    publisher.Write = [this](const std::string& parameter, const std::string& payload) {
        Write(parameter, payload);
    };
    publisher_.emplace(std::move(publisher), outbox_);
}

PollDispatch::~PollDispatch() = default;

void PollDispatch::Audit(const TSessionEvent& event) {
    if (event.Writes == nullptr) {
        return;
    }
    // Only the front of the queue is compared, by register and value; a write that does not match
    // is taken to be a command-line --write and skipped, so MQTT writes must be carried out in the
    // order they were posted.
    for (const TWriteOutcome& write : *event.Writes) {
        if (pending_.empty() || pending_.front().Message.WParam != write.Register ||
            pending_.front().Message.LParam != write.Value) {
            continue; // one of --write
        }
        const std::string parameter = pending_.front().Parameter;
        pending_.pop_front();
        // The switch-period register takes the last switch period read; any other register takes
        // the last limit temperature.
        const std::int32_t old =
            write.Register == SwitchPeriodRegister ? switchPeriod_ : limitTemperature_;
        // When ParamWriteEvent yields nothing, nothing is journalled, but the result below is
        // still published.
        if (const auto journal = ParamWriteEvent(write, old, ByMqtt)) {
            const nlohmann::ordered_json line =
                PollEvent(journal->Text, std::chrono::system_clock::now());
            print_(line);
            publisher_->PublishEvent(line);
        }
        const bool failed = write.Failure.Cause != fcNone;
        Result(parameter, write.Value, failed ? "failed" : "ok",
               failed ? FailureCauseText(write.Failure) : std::string());
    }
}

void PollDispatch::Publish(const TSessionEvent& event, const nlohmann::ordered_json& line) {
    nlohmann::ordered_json published = line;
    // Only the copy is changed; the caller's line keeps its record.
    published.erase("record"); // the state carries it
    publisher_->PublishEvent(published);
    if (event.Kind != seCycle) {
        return;
    }
    nlohmann::ordered_json state;
    state["time"] = line["time"];
    state["record"] = line["record"];
    if (line.contains("failure")) {
        state["failure"] = line["failure"];
    }
    publisher_->PublishState(state);
    // The "before" values are taken only from a good read, so after a failed cycle a write's
    // journal entry still shows the last good values.
    if (event.Params->State == StateGood) {
        switchPeriod_ = event.Params->SwitchPeriod;
        limitTemperature_ = event.Params->LimitTemperature;
    }
}

void PollDispatch::Close(std::chrono::milliseconds timeout) {
    publisher_->Close(timeout);
}

void PollDispatch::Write(const std::string& parameter, const std::string& payload) {
    const TMqttWrite write = CheckMqttWrite(parameter, payload);
    // A refused write never reaches the controller; Result leaves out "value" for it, so the 0
    // passed here is never published.
    if (!write.Message) {
        print_(PollEvent("Запись по MQTT отклонена: " + write.Refusal,
                         std::chrono::system_clock::now()));
        Result(parameter, 0, "refused", write.Refusal);
        return;
    }
    const auto value = static_cast<std::int32_t>(write.Message->LParam);
    // If posting fails, the write is not queued, so Audit will not look for it.
    if (!post_(*write.Message)) {
        Result(parameter, value, "failed", "нет связи с контроллером");
        return;
    }
    // Queued in posting order, the same order in which Audit expects to see the writes carried
    // out.
    pending_.push_back({parameter, *write.Message});
}

void PollDispatch::Result(const std::string& parameter, std::int32_t value,
                          const std::string& result, const std::string& error) {
    // A PollEvent with its "event" key erased leaves just "time", to which the outcome's fields
    // are added.
    nlohmann::ordered_json json = PollEvent("", std::chrono::system_clock::now());
    json.erase("event");
    json["parameter"] = parameter;
    if (result != "refused") {
        json["value"] = value;
    }
    json["result"] = result;
    if (!error.empty()) {
        json["error"] = error;
    }
    publisher_->PublishResult(json);
}

} // namespace korvinta
