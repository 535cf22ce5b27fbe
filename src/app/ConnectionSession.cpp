/*
 * Maps failed opens to causes and texts, turns session events into journal entries, and runs one
 * connection's life on the main thread. Connect opens a serial port at once. A network link
 * instead gets a worker that builds the polling thread and queues ConnectDone back to the main
 * thread, which hands the result to Started. Started wires the polling thread's callbacks to Data,
 * PortLost and PortRestored, which become TSessionEvents for the handler. stopRequested_ is shared
 * by RequestStop, Disconnect and the destructor; once it is set, Data drops cycles and Post
 * refuses requests.
 */
#include "app/ConnectionSession.h"

#include "app/PortAccessHint.h"
#include "app/PortOpenError.h"
#include "platform/SerialPortList.h"
#include "platform/Thread.h"
#include "ports/ConnectAbort.h"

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
    // Each of these three errno values says the name reaches no usable device.
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return cfNotThere;
    case EBUSY:
    case EWOULDBLOCK:
        return cfBusy;
    default:
        // Every other number goes to PortAccessDenied; only what it does not recognise ends as
        // cfOther.
        return PortAccessDenied(osErrorNumber) ? cfNoPermission : cfOther;
    }
}

TConnectFailureCause NetworkFailureCause(std::int32_t osErrorNumber) {
    // Negative numbers are the resolver's own codes, not errno values, so any of them means the
    // host name did not resolve.
    if (osErrorNumber < 0) {
        return cfHostNotFound;
    }
    switch (osErrorNumber) {
    case ECONNREFUSED:
        return cfRefused;
    case ETIMEDOUT:
        return cfTimedOut;
    default:
        return cfNoConnection;
    }
}

std::string ConnectFailureText(const std::string& port, const TConnectFailure& failure) {
    switch (failure.Cause) {
    case cfHostNotFound:
        return "Адрес не найден: " + port + ": " + failure.OSErrorMessage;
    case cfRefused:
        return "Подключение к " + port + " отклонено: " + failure.OSErrorMessage;
    case cfTimedOut:
        return "Нет ответа от " + port + ": " + failure.OSErrorMessage;
    case cfNotThere:
        return "Порт не найден: " + port + ": " + failure.OSErrorMessage;
    case cfBusy:
        return "Порт занят другой программой: " + failure.OSErrorMessage;
    case cfNoPermission:
        return "Порт не открыт: " + failure.OSErrorMessage + ". " +
               PortAccessHintRussian(failure.OSErrorNumber);
    case cfNoConnection:
        return "Нет связи с " + port + ": " + failure.OSErrorMessage;
    case cfOther:
        // cfOther, and any value outside the enum, falls through to the plain text after the
        // switch.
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
    case cfHostNotFound:
        return "host_not_found";
    case cfRefused:
        return "refused";
    case cfTimedOut:
        return "timed_out";
    case cfNoConnection:
        return "no_connection";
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
        // Dereferences Params, which Data always sets for seCycle.
        if (event.Params->State == StateGood) {
            return JournalEvent(jeRequest);
        }
        // A failed request with no failure record is still journalled, with an empty note.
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
    // Joins a network worker first, so nothing it made outlives the session.
    CancelConnect();
    stopRequested_ = true; // a hand-over served while waiting is not shown
    thread_.reset();
}

TOwned<TModBusThread> TConnectionSession::OpenPolling(const TConnectionParams& params,
                                                      TConnectFailure& failure,
                                                      std::shared_ptr<TConnectAbort> abort) {
    try {
        // Creating the polling thread opens the link, so a failed open arrives here as one of the
        // exceptions below.
        return Create<TModBusThread>(params, true, std::move(abort));
    } catch (const PortOpenError& error) {
        // A PortOpenError keeps the system's errno and message. Network links map the errno by the
        // resolver-aware rules, serial ports by the device rules.
        failure = {params.Network ? NetworkFailureCause(error.OSErrorNumber())
                                  : ConnectFailureCause(error.OSErrorNumber()),
                   error.OSErrorNumber(), error.OSErrorMessage()};
    } catch (const Exception&) {
        // The port refuses a name that is no device (the stack says so in English).
        failure = {cfNotThere, ENODEV, NotThereReason};
    } catch (const std::exception& error) {
        failure = {cfOther, 0, error.what()};
    }
    return nullptr;
}

bool TConnectionSession::Connect(const TConnectionParams& params,
                                 std::shared_ptr<TIOMonitor> monitor) {
    // A second call while connected or connecting does nothing and tells nothing.
    if (thread_ || Connecting()) {
        return false;
    }
    // Set before any event, so every event, failures included, names this link.
    port_ = LinkName(params);
    monitor_ = std::move(monitor);
    if (params.Network) {
        // Name resolution and connecting may take seconds: never on the caller's thread.
        connectAbort_ = std::make_shared<TConnectAbort>();
        connectorDone_.store(false);
        // params is copied into the worker, and abort is held by its own shared pointer, so both
        // stay valid however long the attempt runs. The worker writes only connectedThread_ and
        // connectFailure_, and the main thread reads them after join.
        connector_ = std::thread([this, params, abort = connectAbort_] {
            connectedThread_ = OpenPolling(params, connectFailure_, abort);
            TThread::Queue(this, [this] { ConnectDone(); });
            // Done is stored only after ConnectDone is queued, so once CancelConnect sees it,
            // RemoveQueuedEvents finds and drops that queued call.
            connectorDone_.store(true);
            SignalMainThread();
        });
        return true;
    }
    TConnectFailure failure;
    // A name that is not there at all would only report a lost connection, over and over.
    if (!SerialPortList()->PortPresent(port_)) {
        failure = {cfNotThere, ENOENT, NotThereReason};
        // Started with null tells seConnectFailed and returns false.
        return Started(nullptr, failure);
    }
    TOwned<TModBusThread> thread = OpenPolling(params, failure);
    return Started(std::move(thread), failure);
}

bool TConnectionSession::Started(TOwned<TModBusThread> thread, const TConnectFailure& failure) {
    if (thread) {
        try {
            // Handlers are bound before Start, so the first cycle already reaches this session.
            thread->SetOnData(TSRCParamsEvent::Bind<&TConnectionSession::Data>(this));
            thread->SetOnPortLost(TNotifyEvent::Bind<&TConnectionSession::PortLost>(this));
            thread->SetOnPortRestored(TNotifyEvent::Bind<&TConnectionSession::PortRestored>(this));
            thread->SetIOMonitor(std::move(monitor_));
            thread->Start();
            // Set only after Start returns, so a throw leaves the session unconnected, and the
            // local thread is released on leaving the block.
            thread_ = std::move(thread);
            stopRequested_ = false;
            Tell(seConnected);
            return true;
        } catch (const std::exception& error) {
            // Has no errno, so it is told as cfOther with the exception's text.
            const TConnectFailure startFailure{cfOther, 0, error.what()};
            const TSessionEvent event{seConnectFailed, port_, &startFailure, nullptr, nullptr};
            handler_(event);
            return false;
        }
    }
    // No thread took the monitor, so it is dropped here.
    monitor_.reset();
    const TSessionEvent event{seConnectFailed, port_, &failure, nullptr, nullptr};
    handler_(event);
    return false;
}

void TConnectionSession::ConnectDone() {
    // After CancelConnect has joined, joinable is false, so a stale call returns before touching
    // the then null connectAbort_.
    if (!connector_.joinable() || connectAbort_->Aborted()) {
        return; // given up meanwhile
    }
    // The worker queued this call before its last steps, so join waits only for those. After join,
    // connectedThread_ and connectFailure_ are safe to read.
    connector_.join();
    connectAbort_.reset();
    Started(std::move(connectedThread_), connectFailure_);
}

void TConnectionSession::CancelConnect() {
    if (!connector_.joinable()) {
        return;
    }
    connectAbort_->Abort();
    // The attempt ends at once; the worker then releases the unopened stack, whose port may
    // still hand a notice to this thread: served meanwhile, as waiting for any thread here is.
    while (!connectorDone_.load()) {
        CheckSynchronize(10);
    }
    connector_.join();
    connectAbort_.reset();
    // Drops a ConnectDone already queued, so a cancelled attempt never reports.
    TThread::RemoveQueuedEvents(this);
    connectedThread_.reset();
    monitor_.reset();
}

void TConnectionSession::RequestStop() {
    if (thread_) {
        stopRequested_ = true;
        // Terminate only asks the thread to end. The flag set just before already makes Post
        // refuse requests and Data drop cycles.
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
    CancelConnect();
    // With no thread, nothing is told, not even seDisconnected.
    if (!thread_) {
        return;
    }
    stopRequested_ = true;
    // Waits (serving a hand-over still pending) and releases the stack, even if waiting raises.
    thread_.reset();
    // Told only after the thread has ended, so it is the connection's last event.
    Tell(seDisconnected);
}

bool TConnectionSession::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return thread_ && !stopRequested_ && thread_->PostThreadMessage(message, wParam, lParam);
}

void TConnectionSession::Data(const TSRCParams& params) {
    if (stopRequested_) {
        return; // the owner has asked to end: a late cycle is not shown
    }
    // The failure record goes only with a cycle that was not good and for which the thread kept
    // one.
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
