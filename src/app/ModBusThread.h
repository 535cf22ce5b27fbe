#pragma once

#include "app/ConnectionParams.h"
#include "app/CycleFailure.h"
#include "app/SRCParams.h"
#include "app/WriteOutcome.h"
#include "drivers/ProtocolTypes.h"
#include "platform/CrossEvent.h"
#include "platform/Delegate.h"
#include "platform/MessageSpool.h"
#include "platform/Thread.h"
#include "ports/CommTypes.h"
#include "ports/SerialTypes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvinta {

class TConnectAbort;
class TRegisterLink;
class TIOMonitor;

using TSRCParamsEvent = TMethod<void(const TSRCParams& params)>;

// The worker of one connection to the controller. It owns the whole stack of that connection
// (serial port, protocol driver, one numeric tag) and the record of a cycle. In endless cycles it
// reads the controller's registers one at a time, hands the record to the main thread (OnData),
// then waits out the poll period while it carries out the requests posted to it (also when the
// period leaves no pause).
//
// Create it with korvinta::Create on the main thread and release it there through TFree: the
// release terminates the thread and waits for it while serving its hand-over, then closes the
// port and releases the stack. Never release it from inside OnData: the thread waits for that
// very call to return, so the wait could never end. A handler that wants to disconnect sets a
// flag (or posts an event to its own loop) and disconnects once the handler has returned;
// TThread::Queue does not defer on the main thread.
//
// The outcome of a cycle, State: 0 every read succeeded; 1 a read or write failed or raised;
// 2 the port was missing. A cycle with State 2 is not handed over, nor one that a disconnect cut
// short (it holds values it never read). When a cycle with State 2 follows a present port, the
// port is closed and OnPortLost is queued once; later cycles, at least a second apart, reopen the
// port as soon as its name is present again, queue OnPortRestored and poll as before. A name is
// present when the system lists it, when it leads to a listed device or a pseudo-terminal, or
// when it is a character device itself. Requests posted while the port is missing are still
// taken at once.
class TModBusThread : public TThread {
public:
    // Requests taken in the wait phase (PostThreadMessage).
    static constexpr std::uint32_t WriteRegisterMessage = 1025; // wParam register, lParam value
    static constexpr std::uint32_t RefreshTimeMessage = 1026;   // lParam poll period in seconds
    static constexpr std::int32_t DefaultWriteReadDelay = korvinta::DefaultWriteReadDelay;

    // Builds the stack and opens the port. A port that does not open raises PortOpenError; any
    // error releases what was built. With an abort another thread may end a network link's
    // connecting at once (PortOpenError with ECANCELED).
    TModBusThread(const TConnectionParams& connection, bool createSuspended,
                  std::shared_ptr<TConnectAbort> abort = nullptr);
    // The same with the parameters one by one.
    TModBusThread(const std::string& portName, TSerialBaudRate baudRate, TSerialDataBits dataBits,
                  TSerialParity parity, TSerialStopBits stopBits, std::uint8_t communicationMode,
                  std::uint32_t station, std::uint32_t readFunction, std::uint32_t writeFunction,
                  std::int32_t pollPeriod, bool createSuspended,
                  std::int32_t writeReadDelay = DefaultWriteReadDelay);
    ~TModBusThread() override;

    void AfterConstruction() override;

    // Run on the main thread; the hand-over waits for OnData. Set them before Start.
    TSRCParamsEvent OnData() const { return onData_; }
    void SetOnData(TSRCParamsEvent handler) { onData_ = handler; }
    // Queued to the main thread, never waited for.
    TNotifyEvent OnPortLost() const { return onPortLost_; }
    void SetOnPortLost(TNotifyEvent handler) { onPortLost_ = handler; }
    TNotifyEvent OnPortRestored() const { return onPortRestored_; }
    void SetOnPortRestored(TNotifyEvent handler) { onPortRestored_ = handler; }

    // Where the port hands every IO command while someone listens; null for nowhere.
    void SetIOMonitor(std::shared_ptr<TIOMonitor> monitor);

    // Queues a request for the wait phase; any thread. Only the two request messages are taken:
    // other numbers are refused (false).
    bool PostThreadMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    // The outcome of the cycle under way.
    std::uint8_t State() const { return state_.load(); }
    // The record; read it only inside OnData or once the thread has ended.
    const TSRCParams& Params() const { return *params_; }
    // The first read of the cycle that failed, if one did; read it as Params.
    const std::optional<TCycleFailure>& Failure() const { return failure_; }
    // The requested writes carried out since the last handed-over cycle, in order (the cycle
    // reads back what they wrote); read it as Params.
    const std::vector<TWriteOutcome>& Writes() const { return writes_; }
    // Read errors the port has reported so far.
    std::uint32_t PortReadErrors() const { return portReadErrors_.load(); }

protected:
    void Execute() override;

    // One synchronous read through the tag; nothing when it was not read (termination, port
    // missing, a failed or raising read: the last two mark the cycle).
    std::optional<std::int16_t> ReadRegister(std::uint32_t address, TTagType type);
    // Two 16-bit halves, the first the high one; nothing unless both were read.
    std::optional<std::uint32_t> ReadRegisterPair(std::uint32_t first, std::uint32_t second,
                                                  TTagType type);
    // One synchronous write through the tag; whether the controller took it, and why not.
    bool WriteRegister(std::uint32_t address, std::int32_t value, TTagType type,
                       TIOFailure* failure = nullptr);
    // Whether the port is open and its name still present; marks the cycle when not.
    bool PortPresent();
    void TerminatedSet() override;
    void ReadConditioner(TConditioner& record, std::uint16_t base);
    // On the main thread: OnData(Params).
    void DoData();
    // The port's read-error handler, on the main thread.
    void PortReadError(TIOResult error);

private:
    void RunCycle();
    void ReadPhase();
    void ReadTemperature(std::uint16_t address, std::int16_t& field);
    std::optional<double> ReadValue(std::uint32_t address, TTagType type);
    void WaitPhase();
    bool TakeRequests();
    // Whether the port is present now (its name listed, its network connection made); the time
    // of the look is kept.
    bool PortNamePresent();
    void RaiseState(std::uint8_t state);
    void ReportPortLost();
    void TryRestorePort();
    void QueueEvent(const TNotifyEvent TModBusThread::*event);

    // Released in the order params, link (tag, driver, port).
    std::unique_ptr<TRegisterLink> link_;
    std::unique_ptr<TSRCParams> params_;
    std::optional<TCycleFailure> failure_; // polling thread; read as params_
    std::vector<TWriteOutcome> writes_;    // polling thread; read as params_

    TSRCParamsEvent onData_;
    TNotifyEvent onPortLost_;
    TNotifyEvent onPortRestored_;
    struct TRequest {
        std::uintptr_t WParam;
        std::intptr_t LParam;
    };
    TMessageSpool<TRequest> requests_;
    // Set by a posted request and by Terminate; ends the wait phase's sleep.
    TCrossEvent requestEvent_{true, false};
    const bool createSuspended_;

    std::atomic<std::uint8_t> state_{0};
    std::atomic<std::uint32_t> portReadErrors_{0};
    // Polling thread only.
    bool portLost_ = false;
    std::chrono::steady_clock::time_point lastPresenceCheck_;
    bool cutShort_ = false; // a read of this cycle was skipped because of termination
};

} // namespace korvinta
