#include "app/ConnectionSession.h"

#include "app/PortAccessHint.h"
#include "app/PortOpenError.h"
#include "platform/SerialPortList.h"

#include <cerrno>
#include <exception>
#include <utility>

namespace korvinta {
namespace {

// What the system says of a name that the port list does not know.
const char* const NotThereReason =
    "нет ни такого устройства, ни ссылки на устройство или псевдотерминал";

} // namespace

TConnectFailureCause ConnectFailureCause(std::int32_t osErrorNumber) {
    switch (osErrorNumber) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return cfNotThere;
    case EBUSY:
    case EWOULDBLOCK:
        return cfBusy;
    default:
        return PortAccessDenied(osErrorNumber) ? cfNoPermission : cfOther;
    }
}

std::string ConnectFailureText(const std::string& port, const TConnectFailure& failure) {
    switch (failure.Cause) {
    case cfNotThere:
        return "Порт не найден: " + port + ": " + failure.OSErrorMessage;
    case cfBusy:
        return "Порт занят другой программой: " + failure.OSErrorMessage;
    case cfNoPermission:
        return "Порт не открыт: " + failure.OSErrorMessage + ". " +
               PortAccessHintRussian(failure.OSErrorNumber);
    case cfOther:
        break;
    }
    return "Порт не открыт: " + failure.OSErrorMessage;
}

const char* ConnectFailureKey(TConnectFailureCause cause) {
    switch (cause) {
    case cfNotThere:
        return "not_there";
    case cfNoPermission:
        return "no_permission";
    case cfBusy:
        return "busy";
    case cfOther:
        break;
    }
    return "other";
}

TJournalEvent SessionJournalEvent(const TSessionEvent& event) {
    switch (event.Kind) {
    case seConnected:
        return JournalEvent(jeConnected, event.Port);
    case seConnectFailed:
        return JournalEvent(jeConnectFailed, event.Port);
    case seCycle:
        if (event.Params->State == StateGood) {
            return JournalEvent(jeRequest);
        }
        return JournalEvent(jeRequestFailed, {},
                            event.Failure != nullptr ? CycleFailureNote(*event.Failure) : "");
    case sePortLost:
        return JournalEvent(jePortLost, event.Port);
    case sePortRestored:
        return JournalEvent(jePortRestored, event.Port);
    case seDisconnected:
        break;
    }
    return JournalEvent(jeDisconnected, event.Port);
}

TConnectionSession::TConnectionSession(TSessionHandler handler) : handler_(std::move(handler)) {}

TConnectionSession::~TConnectionSession() {
    stopRequested_ = true; // a hand-over served while waiting is not shown
    thread_.reset();
}

bool TConnectionSession::Connect(const TConnectionParams& params,
                                 std::shared_ptr<TIOMonitor> monitor) {
    if (thread_) {
        return false;
    }
    port_ = params.PortName;
    TConnectFailure failure;
    // A name that is not there at all would only report a lost connection, over and over.
    if (!SerialPortList()->PortPresent(port_)) {
        failure = {cfNotThere, ENOENT, NotThereReason};
    } else {
        try {
            TOwned<TModBusThread> thread = Create<TModBusThread>(params, true);
            thread->SetOnData(TSRCParamsEvent::Bind<&TConnectionSession::Data>(this));
            thread->SetOnPortLost(TNotifyEvent::Bind<&TConnectionSession::PortLost>(this));
            thread->SetOnPortRestored(TNotifyEvent::Bind<&TConnectionSession::PortRestored>(this));
            thread->SetIOMonitor(std::move(monitor));
            thread->Start();
            thread_ = std::move(thread);
            stopRequested_ = false;
            Tell(seConnected);
            return true;
        } catch (const PortOpenError& error) {
            failure = {ConnectFailureCause(error.OSErrorNumber()), error.OSErrorNumber(),
                       error.OSErrorMessage()};
        } catch (const Exception&) {
            // The port refuses a name that is no device (the stack says so in English).
            failure = {cfNotThere, ENODEV, NotThereReason};
        } catch (const std::exception& error) {
            failure = {cfOther, 0, error.what()};
        }
    }
    const TSessionEvent event{seConnectFailed, port_, &failure, nullptr, nullptr};
    handler_(event);
    return false;
}

void TConnectionSession::RequestStop() {
    if (thread_) {
        stopRequested_ = true;
        thread_->Terminate();
    }
}

bool TConnectionSession::Stopping() const {
    return thread_ && stopRequested_ && !thread_->Finished();
}

bool TConnectionSession::Finished() const {
    return !thread_ || thread_->Finished();
}

void TConnectionSession::Disconnect() {
    if (!thread_) {
        return;
    }
    stopRequested_ = true;
    // Waits (serving a hand-over still pending) and releases the stack, even if waiting raises.
    thread_.reset();
    Tell(seDisconnected);
}

bool TConnectionSession::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return thread_ && !stopRequested_ && thread_->PostThreadMessage(message, wParam, lParam);
}

void TConnectionSession::Data(const TSRCParams& params) {
    if (stopRequested_) {
        return; // the owner has asked to end: a late cycle is not shown
    }
    const std::optional<TCycleFailure>& failure = thread_->Failure();
    const TSessionEvent event{seCycle,
                              port_,
                              nullptr,
                              &params,
                              params.State == StateGood || !failure ? nullptr : &*failure,
                              &thread_->Writes()};
    handler_(event);
}

void TConnectionSession::PortLost(TObject* /*sender*/) {
    Tell(sePortLost);
}

void TConnectionSession::PortRestored(TObject* /*sender*/) {
    Tell(sePortRestored);
}

void TConnectionSession::Tell(TSessionEventKind kind) {
    const TSessionEvent event{kind, port_, nullptr, nullptr, nullptr};
    handler_(event);
}

} // namespace korvinta
