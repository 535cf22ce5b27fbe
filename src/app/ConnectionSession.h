#pragma once

#include "app/ConnectionParams.h"
#include "app/CycleFailure.h"
#include "app/JournalEvent.h"
#include "app/ModBusThread.h"
#include "app/SRCParams.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvinta {

class TConnectAbort;
class TIOMonitor;

// Why a connection could not be made, each with the system's reason.
enum TConnectFailureCause : std::uint8_t {
    cfNotThere,     // the name names no device, link or pseudo-terminal
    cfNoPermission, // the account may not open it (the group dialout)
    cfBusy,         // another program holds it
    cfOther,
    // Over TCP/IP:
    cfHostNotFound, // the host name does not resolve
    cfRefused,      // nothing listens on that port
    cfTimedOut,     // no connection within the time limit
    cfNoConnection, // any other reason
};

struct TConnectFailure {
    TConnectFailureCause Cause = cfOther;
    std::int32_t OSErrorNumber = 0;
    std::string OSErrorMessage;
};

// The cause by the system's error number of a failed open.
TConnectFailureCause ConnectFailureCause(std::int32_t osErrorNumber);
// The cause of a failed network connection: a resolver's code (negative), or an errno value.
TConnectFailureCause NetworkFailureCause(std::int32_t osErrorNumber);
// The window's status text: "Порт не найден: …", "Порт не открыт: <reason>. <dialout hint>",
// "Порт занят другой программой: <reason>"; over TCP/IP "Адрес не найден: host:port: <reason>",
// "Подключение к host:port отклонено: <reason>", "Нет ответа от host:port: <reason>",
// "Нет связи с host:port: <reason>".
std::string ConnectFailureText(const std::string& port, const TConnectFailure& failure);
// korvinta-poll's name of the cause: "not_there", "no_permission", "busy", "other",
// "host_not_found", "refused", "timed_out", "no_connection".
const char* ConnectFailureKey(TConnectFailureCause cause);

enum TSessionEventKind : std::uint8_t {
    seConnected,
    seConnectFailed,
    seCycle,
    sePortLost,
    sePortRestored,
    seDisconnected,
};

// What a session tells its owner. Params, Failure and Writes point into the polling thread and
// are valid only during the call.
struct TSessionEvent {
    TSessionEventKind Kind = seConnected;
    const std::string& Port;
    const TConnectFailure* ConnectFailure = nullptr; // seConnectFailed
    const TSRCParams* Params = nullptr;              // seCycle
    const TCycleFailure* Failure = nullptr;          // seCycle whose request failed
    // seCycle: the requested writes carried out before it, which it has read back.
    const std::vector<TWriteOutcome>* Writes = nullptr;
};

using TSessionHandler = std::function<void(const TSessionEvent& event)>;

// The journal's entry for an event: its kind and text, and for a failed request why.
TJournalEvent SessionJournalEvent(const TSessionEvent& event);

// The one owner of a connection's life, for the window and korvinta-poll alike: opens the link,
// runs the polling thread over it and tells its owner what happens as typed events, on the main
// thread. The owner shows them; it has no connection logic of its own.
//
// A serial port opens at once. A network link is resolved and connected on a worker thread of
// the session (up to the port's connect time limit, 5 s), so Connect never blocks the window;
// seConnected or seConnectFailed follows from the main thread's queue. A disconnect or the
// destruction while connecting ends the attempt at once and tells nothing.
//
// Main thread only. The handler may call RequestStop (also inside a cycle), never Disconnect or
// the destructor: those wait for the polling thread, which waits for the handler.
class TConnectionSession {
public:
    explicit TConnectionSession(TSessionHandler handler);
    // Releases a running connection without telling.
    ~TConnectionSession();
    TConnectionSession(const TConnectionSession&) = delete;
    TConnectionSession& operator=(const TConnectionSession&) = delete;

    // Opens the port and starts polling; tells seConnected, or seConnectFailed with the cause.
    // Every IO command goes to the monitor while one is given. Ignored while connected or
    // connecting. False when it failed at once; true when connected or (network) under way.
    bool Connect(const TConnectionParams& params, std::shared_ptr<TIOMonitor> monitor = nullptr);
    // Asks the polling thread to end after its exchange; does not wait.
    void RequestStop();
    // Waits for the polling thread (serving a hand-over still pending), releases the link and
    // tells seDisconnected.
    void Disconnect();

    bool Connected() const { return thread_ != nullptr; }
    // A network link is being connected on the worker.
    bool Connecting() const { return connector_.joinable(); }
    // The polling thread while connected, else null.
    TModBusThread* PollingThread() const { return thread_.get(); }
    // A stop has been asked for and the thread is still running.
    bool Stopping() const;
    // The thread has ended (after RequestStop).
    bool Finished() const;
    const std::string& Port() const { return port_; }
    // A request for the polling thread's wait phase (TModBusThread's messages); false when not
    // connected, stopping, or refused.
    bool Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

private:
    // Builds the polling thread, which opens the link; null with the failure when it cannot.
    static TOwned<TModBusThread> OpenPolling(const TConnectionParams& params,
                                             TConnectFailure& failure,
                                             std::shared_ptr<TConnectAbort> abort = nullptr);
    // Starts polling on a thread that opened its link, or tells the failure.
    bool Started(TOwned<TModBusThread> thread, const TConnectFailure& failure);
    // On the main thread once the worker has finished.
    void ConnectDone();
    // Ends a worker still connecting and drops what it made.
    void CancelConnect();
    void Data(const TSRCParams& params);
    void PortLost(TObject* sender);
    void PortRestored(TObject* sender);
    void Tell(TSessionEventKind kind);

    TSessionHandler handler_;
    std::string port_;
    TOwned<TModBusThread> thread_;
    bool stopRequested_ = false;
    std::shared_ptr<TIOMonitor> monitor_; // for the thread being connected
    std::thread connector_;
    std::atomic<bool> connectorDone_{false};      // the worker has finished
    std::shared_ptr<TConnectAbort> connectAbort_; // ends the worker's attempt
    // What the worker made, read on the main thread after joining it.
    TOwned<TModBusThread> connectedThread_;
    TConnectFailure connectFailure_;
};

} // namespace korvinta
