/*
 * Runs one polling session on the main thread. The constructor routes every session event to Show
 * and, with Mqtt, builds a dispatch that prints through Print and posts its messages into the
 * session. Connect opens the link, Run serves CheckSynchronize in 100 ms steps until finished_ or
 * the stop flag is set, and Disconnect stops the session and then closes the dispatch. Show turns
 * each event into one JSON line, feeds the metrics and dispatch, and updates the flags that end
 * the run.
 */
#include "cli/PollSession.h"

#include "app/PortAccessHint.h"
#include "cli/CycleJson.h"
#include "cli/PollEvent.h"
#include "cli/PollMetrics.h"
#include "platform/Thread.h"

#include <cerrno>
#include <utility>

namespace korvinta {
namespace {

// The main loop looks at the stop flag at least this often.
constexpr int ServeStepMs = 100;
// How long a stop waits for the broker to take what is left.
constexpr std::chrono::milliseconds DispatchCloseTime{3000};

// Copies the options into the connection parameters; Address becomes Station and Period becomes
// PollPeriod.
TConnectionParams ConnectionOf(const PollOptions& options) {
    TConnectionParams connection;
    connection.PortName = options.Port;
    connection.BaudRate = options.BaudRate;
    connection.DataBits = options.DataBits;
    connection.StopBits = options.StopBits;
    connection.CommunicationMode = options.CommunicationMode;
    connection.Station = options.Address;
    connection.ReadFunction = options.ReadFunction;
    connection.PollPeriod = options.Period;
    connection.WriteReadDelay = options.WriteReadDelay;
    connection.Network = options.Network;
    return connection;
}

} // namespace

// session_ is declared after options_, out_ and metrics_, so they exist before its callback can
// run; the callback captures this. An event arriving before dispatch_ is set finds it empty, and
// Show checks for that.
PollSession::PollSession(PollOptions options, std::ostream& out, PollMetrics* metrics)
    : options_(std::move(options)), out_(out), metrics_(metrics),
      session_([this](const TSessionEvent& event) { Show(event); }) {
    // An exception from PollDispatch leaves this constructor.
    if (options_.Mqtt) {
        dispatch_ = std::make_unique<PollDispatch>(
            options_, [this](const nlohmann::ordered_json& line) { Print(line); },
            [this](const TThreadMessage& message) {
                return session_.Post(message.Message, message.WParam, message.LParam);
            });
    }
}

PollSession::~PollSession() = default;

bool PollSession::Connect() {
    // A network link tells its outcome later, while Run serves the main thread.
    return session_.Connect(ConnectionOf(options_));
}

// Each step waits at most ServeStepMs, so a stop signal is noticed within about 100 ms.
void PollSession::Run(const std::atomic<bool>& stop) {
    while (!finished_ && !stop.load()) {
        CheckSynchronize(ServeStepMs);
    }
}

void PollSession::PostWrites() {
    for (const RegisterWrite& write : options_.Writes) {
        session_.Post(TModBusThread::WriteRegisterMessage, write.Register, write.Value);
    }
}

// finished_ is set first, so Show drops every later event except seDisconnected. The dispatch
// closes after the session, so it can still publish the disconnection.
void PollSession::Disconnect() {
    finished_ = true;
    session_.Disconnect();
    if (dispatch_) {
        dispatch_->Close(DispatchCloseTime);
    }
}

void PollSession::Show(const TSessionEvent& event) {
    if (finished_ && event.Kind != seDisconnected) {
        return;
    }
    const auto now = std::chrono::system_clock::now();
    if (metrics_ != nullptr) {
        metrics_->Show(event, now);
    }
    nlohmann::ordered_json line = PollEvent(SessionJournalEvent(event).Text, now);
    if (event.ConnectFailure != nullptr) {
        const TConnectFailure& failure = *event.ConnectFailure;
        // A network failure uses ConnectFailureText. On a serial port, cfNotThere with ENOENT
        // names the port; any other failure shows the bare system message.
        if (options_.Network) {
            line["error"] = ConnectFailureText(event.Port, failure);
        } else {
            line["error"] = failure.Cause == cfNotThere && failure.OSErrorNumber == ENOENT
                                ? "Порт " + options_.Port + " не найден: " + failure.OSErrorMessage
                                : failure.OSErrorMessage;
        }
        line["cause"] = ConnectFailureKey(failure.Cause);
        if (failure.Cause == cfNoPermission) {
            line["hint"] = PortAccessHintEnglish(failure.OSErrorNumber);
        }
    }
    if (dispatch_) {
        dispatch_->Audit(event);
    }
    // A record appears only with Params, and a failure only beside a record.
    if (event.Params != nullptr) {
        line["record"] = CycleJson(*event.Params, options_.AlarmMode);
        if (event.Failure != nullptr) {
            line["failure"] = FailureJson(*event.Failure);
        }
    }
    // The line is printed before it is published, so an event whose print fails is still handed to
    // the dispatch.
    Print(line);
    if (dispatch_) {
        dispatch_->Publish(event, line);
    }
    // The writes are posted on each seConnected event. A failed connect sets both flags, which
    // ends Run.
    if (event.Kind == seConnected) {
        PostWrites();
    } else if (event.Kind == seConnectFailed) {
        connectFailed_ = true;
        finished_ = true;
    }
    if (event.Kind == seCycle) {
        ++cycles_;
        // A Cycles of 0 means no limit; with 3, the third seCycle event ends the run.
        if (options_.Cycles != 0 && cycles_ >= options_.Cycles) {
            Finish();
        }
    }
}

void PollSession::Print(const nlohmann::ordered_json& event) {
    // Once a write has failed, every later line is dropped.
    if (outputLost_) {
        return;
    }
    // The flush after each line makes a failed write show up at this event.
    out_ << JsonLine(event) << '\n' << std::flush;
    if (!out_) {
        outputLost_ = true;
        Finish();
    }
}

void PollSession::Finish() {
    finished_ = true;
    session_.RequestStop(); // released by Disconnect, once the hand-over has returned
}

} // namespace korvinta
