#include "app/ModBusThread.h"

#include "app/PortOpenError.h"
#include "app/RegisterLink.h"
#include "app/RegisterMap.h"
#include "app/TagRegisterValue.h"
#include "ports/IOMonitor.h"
#include "ports/SerialPort.h"
#include "tags/PLCTagNumber.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace korvinta {
namespace {

// A sensor above this is read again, at most MaxTemperatureReads times in all.
constexpr std::int16_t SuspectTemperature = 40;
constexpr int MaxTemperatureReads = 3;

using Clock = std::chrono::steady_clock;

// The wait phase counts whole seconds from 6, so a period of P seconds pauses P - 6 seconds.
constexpr std::int32_t WaitCounterStart = 6;
constexpr std::chrono::seconds WaitStep{1};
// While the port is missing its name is looked for at most once in this time.
constexpr std::chrono::seconds MissingPortRecheck{1};

template <class Field> void Store(Field& field, std::optional<std::int16_t> value) {
    if (value) {
        field = static_cast<Field>(*value);
    }
}

} // namespace

TModBusThread::TModBusThread(const std::string& portName, TSerialBaudRate baudRate,
                             TSerialDataBits dataBits, TSerialParity parity,
                             TSerialStopBits stopBits, std::uint8_t communicationMode,
                             std::uint32_t station, std::uint32_t readFunction,
                             std::uint32_t writeFunction, std::int32_t pollPeriod,
                             bool createSuspended, std::int32_t writeReadDelay)
    : TModBusThread(TConnectionParams{portName, baudRate, dataBits, parity, stopBits,
                                      communicationMode, station, readFunction, writeFunction,
                                      pollPeriod, writeReadDelay, std::nullopt},
                    createSuspended) {}

TModBusThread::TModBusThread(const TConnectionParams& connection, bool createSuspended,
                             std::shared_ptr<TConnectAbort> abort)
    : createSuspended_(createSuspended) {
    // Should anything below raise, the members release what was built, record first.
    link_ = std::make_unique<TRegisterLink>(connection);
    link_->SetConnectAbort(std::move(abort));
    params_ = std::make_unique<TSRCParams>();
    link_->Port().SetOnCommErrorReading(
        TCommPortErrorEvent::Bind<&TModBusThread::PortReadError>(this));
    if (!link_->Open()) {
        throw PortOpenError(link_->Port().LastOSErrorNumber(), link_->Port().LastOSErrorMessage());
    }
    params_->State = StateGood;
    SetPriority(tpLower);
}

void TModBusThread::AfterConstruction() {
    TThread::AfterConstruction();
    if (!createSuspended_) {
        Start();
    }
}

TModBusThread::~TModBusThread() {
    // The thread must have ended before the stack goes; on the main thread the wait serves a
    // hand-over still pending.
    TerminateAndWait();
    RemoveQueuedEvents(this);
    if (link_) {
        // Read errors still on their way to the main thread find no handler.
        link_->Port().SetOnCommErrorReading({});
    }
    params_.reset();
    link_.reset();
}

bool TModBusThread::PostThreadMessage(std::uint32_t message, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
    if (message != WriteRegisterMessage && message != RefreshTimeMessage) {
        return false; // never taken: it would stay queued for good
    }
    requests_.QueueMessage(message, TRequest{wParam, lParam}, false);
    requestEvent_.SetEvent();
    return true;
}

void TModBusThread::TerminatedSet() {
    requestEvent_.SetEvent();
}

void TModBusThread::Execute() {
    while (!Terminated()) {
        try {
            RunCycle();
        } catch (...) {
            // Dropped; the cycle's wait phase is skipped.
        }
    }
}

void TModBusThread::RunCycle() {
    state_.store(StateGood);
    cutShort_ = false;
    failure_.reset();
    if (portLost_) {
        TryRestorePort();
    }
    if (portLost_) {
        RaiseState(StatePortMissing);
    } else {
        ReadPhase();
    }
    params_->State = state_.load();
    if (params_->State == StatePortMissing) {
        ReportPortLost();
    } else if (!cutShort_) {
        // A cycle cut short by a disconnect holds values it never read: it is not handed over.
        Synchronize([this] { DoData(); });
        writes_.clear(); // told with this cycle
    }
    WaitPhase();
}

void TModBusThread::ReadPhase() {
    TSRCParams& params = *params_;
    Store(params.ConditionerCount, ReadRegister(ConditionerCountRegister, pttByte));
    Store(params.LimitTemperature, ReadRegister(LimitTemperatureRegister, pttSmallInt));
    Store(params.Register11, ReadRegister(Register11Address, pttByte));
    if (const auto period = ReadRegister(SwitchPeriodRegister, pttSmallInt)) {
        params.SwitchPeriod = *period == 0 ? std::int16_t{2} : *period;
    }
    ReadTemperature(InternalTemperatureRegister, params.InternalTemperature);
    ReadTemperature(ExternalTemperatureRegister, params.ExternalTemperature);
    Store(params.Register43, ReadRegister(Register43Address, pttDefault));
    Store(params.FirmwareVersion, ReadRegister(FirmwareVersionRegister, pttDefault));
    Store(params.SensorMode, ReadRegister(SensorModeRegister, pttByte));
    for (int n = 1; n <= MaxConditioners; ++n) {
        if (params.ConditionerCount >= n) {
            ReadConditioner(params.Conditioners[n], ConditionerBase(n));
        }
    }
}

// The sensors sometimes answer a spurious high value; one above the limit is read again.
void TModBusThread::ReadTemperature(std::uint16_t address, std::int16_t& field) {
    for (int reads = 1;; ++reads) {
        Store(field, ReadRegister(address, pttSmallInt));
        if (field <= SuspectTemperature || reads >= MaxTemperatureReads) {
            return;
        }
    }
}

void TModBusThread::ReadConditioner(TConditioner& record, std::uint16_t base) {
    const auto at = [base](TConditionerRegister offset) {
        return static_cast<std::uint32_t>(base + offset);
    };
    Store(record.UnitState, ReadRegister(at(crUnitState), pttDefault));
    Store(record.Mode, ReadRegister(at(crMode), pttDefault));
    Store(record.FanSpeed, ReadRegister(at(crFanSpeed), pttDefault));
    Store(record.SetTemperature, ReadRegister(at(crSetTemperature), pttDefault));
    Store(record.ErrorCode, ReadRegister(at(crErrorCode), pttDefault));
    Store(record.UnitAddress, ReadRegister(at(crUnitAddress), pttDefault));
    Store(record.ErrorCodeStyle, ReadRegister(at(crErrorCodeStyle), pttDefault));
    if (const auto minutes =
            ReadRegisterPair(at(crRunningTimeHigh), at(crRunningTimeLow), pttWord)) {
        record.RunningTime = *minutes;
    }
}

std::optional<double> TModBusThread::ReadValue(std::uint32_t address, TTagType type) {
    if (Terminated()) {
        cutShort_ = true;
        return std::nullopt;
    }
    if (!PortPresent()) {
        return std::nullopt;
    }
    TRegisterRead read = link_->Read(address, type);
    if (read.Value) {
        return read.Value;
    }
    if (!failure_) {
        failure_ = TCycleFailure{address, std::move(read.Failure)};
    }
    RaiseState(StateFailed);
    return std::nullopt;
}

std::optional<std::int16_t> TModBusThread::ReadRegister(std::uint32_t address, TTagType type) {
    const auto value = ReadValue(address, type);
    if (!value) {
        return std::nullopt;
    }
    return TagRegisterValue(*value);
}

std::optional<std::uint32_t> TModBusThread::ReadRegisterPair(std::uint32_t first,
                                                             std::uint32_t second, TTagType type) {
    const auto high = ReadValue(first, type);
    const auto low = ReadValue(second, type);
    if (!high || !low) {
        return std::nullopt;
    }
    return RunningTimeMinutes(TagRegisterWord(*high), TagRegisterWord(*low));
}

bool TModBusThread::WriteRegister(std::uint32_t address, std::int32_t value, TTagType type,
                                  TIOFailure* failure) {
    if (Terminated() || !PortPresent()) {
        if (failure != nullptr) {
            *failure = PortNotRunning(link_->Port());
        }
        return false;
    }
    if (link_->Write(address, value, type, failure)) {
        return true;
    }
    RaiseState(StateFailed);
    return false;
}

void TModBusThread::SetIOMonitor(std::shared_ptr<TIOMonitor> monitor) {
    link_->Port().SetIOMonitor(std::move(monitor));
}

bool TModBusThread::PortPresent() {
    if (!portLost_ && link_->Port().LastOSErrorNumber() == 0 && PortNamePresent()) {
        return true;
    }
    RaiseState(StatePortMissing);
    return false;
}

bool TModBusThread::PortNamePresent() {
    lastPresenceCheck_ = Clock::now();
    return link_->Present();
}

void TModBusThread::RaiseState(std::uint8_t state) {
    std::uint8_t current = state_.load();
    while (current < state && !state_.compare_exchange_weak(current, state)) {
    }
}

void TModBusThread::ReportPortLost() {
    if (portLost_) {
        return;
    }
    portLost_ = true;
    QueueEvent(&TModBusThread::onPortLost_);
    // The descriptor of a vanished device never works again; a fresh one is opened once the
    // name is back. A network port keeps trying to connect by itself.
    if (!link_->Reconnects()) {
        link_->Close();
    }
}

void TModBusThread::TryRestorePort() {
    if (!PortNamePresent()) {
        return;
    }
    if (!link_->Reconnects() && !link_->Open()) {
        return; // tried again next cycle
    }
    portLost_ = false;
    QueueEvent(&TModBusThread::onPortRestored_);
}

void TModBusThread::QueueEvent(const TNotifyEvent TModBusThread::*event) {
    Queue(this, [this, event] {
        // A copy: the handler may release this thread (a disconnect on a lost port).
        const TNotifyEvent handler = this->*event;
        handler.CallIfAssigned(this);
    });
}

void TModBusThread::WaitPhase() {
    const Clock::time_point start = Clock::now();
    for (;;) {
        // Cleared before the requests are looked at: one posted meanwhile keeps its wake-up.
        requestEvent_.ResetEvent();
        if (Terminated()) {
            return;
        }
        // Requests are looked at before the period is, so they are carried out even without a
        // pause (a period of 6 seconds or less).
        if (TakeRequests() && !portLost_) {
            return; // the next cycle reads back what was written
        }
        const auto pause = static_cast<std::int32_t>(link_->Tag().RefreshTime()) - WaitCounterStart;
        Clock::time_point end = start + WaitStep * std::max<std::int32_t>(pause, 0);
        if (portLost_) {
            // A missing port is not looked for back to back, whatever the period.
            end = std::max(end, lastPresenceCheck_ + MissingPortRecheck);
        }
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        requestEvent_.WaitFor(static_cast<std::uint32_t>(
            std::min<std::int64_t>(left, std::numeric_limits<std::int32_t>::max())));
    }
}

bool TModBusThread::TakeRequests() {
    bool taken = false;
    while (auto message = requests_.TakeMessage(WriteRegisterMessage, RefreshTimeMessage)) {
        taken = true;
        const TRequest& request = message->Payload;
        if (message->MsgID == WriteRegisterMessage) {
            TWriteOutcome write{static_cast<std::uint32_t>(request.WParam),
                                static_cast<std::int32_t>(request.LParam),
                                {}};
            WriteRegister(write.Register, write.Value, pttDefault, &write.Failure);
            writes_.push_back(std::move(write));
        } else {
            link_->Tag().SetRefreshTime(static_cast<TRefreshTime>(request.LParam));
        }
    }
    return taken;
}

void TModBusThread::DoData() {
    onData_.CallIfAssigned(*params_);
}

// The read that failed has marked its cycle already, by its own result. This event comes later
// through the port's notification thread and does not say which cycle it belongs to, so it is
// only counted: it must not mark a cycle that has started since.
void TModBusThread::PortReadError(TIOResult /*error*/) {
    portReadErrors_.fetch_add(1);
}

} // namespace korvinta
