/*
 * Implements the shared part of a communication port driver. It runs I/O commands one at a time,
 * lets one owner lock the port, tracks callers so destruction can wait for them, and passes events
 * on. A command passes the caller count, the lock gate and ioLock_, then gets a fresh packet,
 * runs, and is logged and monitored. Port events run at once on the main thread or are posted to
 * the notification thread, where attached protocol drivers also get their notices. Once
 * BeforeDestruction sets destroying_, commands and events return at once; it then closes the port
 * and waits for callers.
 */
#include "ports/CommPort.h"

#include "platform/Exception.h"
#include "platform/Thread.h"
#include "platform/YieldThread.h"
#include "ports/EventNotificationThread.h"
#include "ports/IOLogFile.h"
#include "ports/IOLogLines.h"
#include "ports/IOMonitor.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace korvinta {
namespace {

// Undoes an atomic increment when the scope ends, also when an exception passes.
class TScopedDecrement {
public:
    // Not copyable, as a copy would take the counter down a second time.
    explicit TScopedDecrement(std::atomic<std::int32_t>& counter) : counter_(counter) {}
    ~TScopedDecrement() { counter_.fetch_sub(1); }
    TScopedDecrement(const TScopedDecrement&) = delete;
    TScopedDecrement& operator=(const TScopedDecrement&) = delete;

private:
    std::atomic<std::int32_t>& counter_;
};

// How long the main thread serves requests before it looks again at callers still inside, should
// the last one's signal come between its look and its wait.
constexpr int CallerCheckMs = 10;

// An event with no matching case gives an empty handler, which RaisePortEvent skips.
TNotifyEvent NoticeHandler(const IPortDriverEventNotification& driver, TPortEvent event) {
    switch (event) {
    case pePortOpened:
        return driver.OpenedNoticeHandler();
    case pePortClosed:
        return driver.ClosedNoticeHandler();
    case pePortDisconnected:
        return driver.DisconnectedNoticeHandler();
    }
    return {};
}

} // namespace

TCommPortDriver::TCommPortDriver(TComponent* owner)
    : TComponent(owner), notificationThread_(Create<TEventNotificationThread>(this)) {
    // The constructor returns only after the notification thread has answered INIT, waiting with
    // no limit, and throws otherwise.
    notificationThread_->Start();
    if (notificationThread_->WaitForInit(INFINITE) != wrSignaled) {
        throw Exception("The thread does not respond to the INIT command");
    }
}

TCommPortDriver::~TCommPortDriver() {
    // Released without BeforeDestruction: the thread still must not outlive us.
    notificationThread_->Stop();
    notificationThread_->WaitFor();
}

void TCommPortDriver::BeforeDestruction() {
    TComponent::BeforeDestruction();
    // The exchange lets only the first call run the shutdown below.
    if (destroying_.exchange(true)) {
        return;
    }
    unlockedEvent_.SetEvent(); // callers waiting at the lock gate leave with 0

    // Each driver unbinds itself, which changes the list: work on a copy.
    IPortDriverEventNotificationArray drivers;
    {
        std::lock_guard lock(driversLock_);
        drivers = drivers_;
    }
    // The copy is used without driversLock_, so each driver can take that lock to unbind itself.
    for (IPortDriverEventNotification* driver : drivers) {
        driver->PortRemovedNotice(this);
    }

    // The notification thread stops before the port closes. With destroying_ set, SetActive's
    // events are dropped anyway.
    notificationThread_->Stop();
    notificationThread_->WaitFor();

    SetActive(false);
    // Callers already inside may still hold ioLock_ or wait at the gate, so the list is cleared
    // only after the last one leaves.
    WaitForCallersToLeave();

    std::lock_guard lock(driversLock_);
    drivers_.clear();
}

void TCommPortDriver::CallerEntered() {
    std::lock_guard lock(callersLock_);
    ++callersInside_;
}

void TCommPortDriver::CallerLeft() {
    // Under the lock, so a destruction that sees no caller left cannot free the port before
    // this call is done with it. Signalling the main thread touches nothing of the port.
    bool wakeMain = false;
    {
        std::lock_guard lock(callersLock_);
        if (--callersInside_ == 0) {
            callersLeft_.notify_all();
            // Only a destruction waits on the main thread for the count to reach 0, so only then
            // is the main thread woken.
            wakeMain = destroying_.load();
        }
    }
    if (wakeMain) {
        SignalMainThread();
    }
}

bool TCommPortDriver::CallersInside() {
    std::lock_guard lock(callersLock_);
    return callersInside_ > 0;
}

void TCommPortDriver::WaitForCallersToLeave() {
    // Off the main thread it sleeps on callersLeft_. The main thread must not block, so it serves
    // requests in 10 ms rounds until no caller is left.
    if (IsMainThread()) {
        // A caller may wait for the main thread in its callbacks: serve it meanwhile.
        while (CallersInside()) {
            CheckSynchronize(CallerCheckMs);
        }
        return;
    }
    std::unique_lock lock(callersLock_);
    callersLeft_.wait(lock, [this] { return callersInside_ == 0; });
}

std::uint32_t TCommPortDriver::ExecuteIOCommand(TIOCommandKind cmd, std::uint32_t bytesToWrite,
                                                const BYTES& writeBuffer, std::uint32_t bytesToRead,
                                                std::uint32_t lockOwner, std::uint32_t commandDelay,
                                                TIOPacket* packet, TNotifyEvent beforeCommand,
                                                TNotifyEvent afterCommand) {
    // Counted until the call ends, also when an exception passes.
    CallerEntered();
    // Declared before the other guards, so it is destroyed last: ioLock_ is released and
    // commandsInProgress_ lowered before the caller counts as gone.
    struct TLeave {
        TCommPortDriver& port;
        ~TLeave() { port.CallerLeft(); }
    } const leave{*this};
    // A result of 0 means no command ran. That happens here, at a refused gate, or on a port that
    // cannot do I/O.
    if (destroying_.load()) {
        return 0;
    }
    TIOPacket ownPacket;
    // Without a caller's packet, the command fills a local one that is dropped on return.
    TIOPacket& thePacket = packet != nullptr ? *packet : ownPacket;

    if (!PassLockGate(lockOwner)) {
        return 0;
    }
    // PassLockGate raised commandsInProgress_ only when it let the command through. This lowers
    // the count on every way out, and exists only after a pass.
    const TScopedDecrement done(commandsInProgress_);

    std::lock_guard io(ioLock_);
    if (!CanPerformIO()) {
        return 0;
    }
    // Both callbacks run on the calling thread while ioLock_ is held, so no other command runs
    // between them.
    beforeCommand.CallIfAssigned(this);
    FillPacket(thePacket, bytesToWrite, writeBuffer, bytesToRead, commandDelay);
    RunCommand(cmd, thePacket);
    if (logIOActions_.load()) {
        LogCommand(cmd, thePacket);
    }
    if (monitor_ != nullptr) {
        monitor_->Record(cmd, thePacket);
    }
    // The packet's Id, never 0 once FillPacket has run.
    const std::uint32_t result = thePacket.Id;
    afterCommand.CallIfAssigned(this);
    return result;
}

bool TCommPortDriver::PassLockGate(std::uint32_t lockOwner) {
    std::unique_lock guard(lockGuard_);
    // lockedBy_ 0 means unlocked. With lockedBy_ 7, a command of owner 7 passes. One of owner 3
    // waits for Unlock's event, then checks again under the guard, since another owner may have
    // locked the port first.
    while (lockedBy_.load() != 0 && lockedBy_.load() != lockOwner) {
        if (destroying_.load()) {
            return false;
        }
        guard.unlock();
        unlockedEvent_.WaitFor(INFINITE);
        guard.lock();
    }
    // Raised under the guard, which Lock holds while it checks the count.
    commandsInProgress_.fetch_add(1);
    return true;
}

void TCommPortDriver::FillPacket(TIOPacket& packet, std::uint32_t bytesToWrite,
                                 const BYTES& writeBuffer, std::uint32_t bytesToRead,
                                 std::uint32_t commandDelay) {
    // 0 means "nothing ran", so the numbering skips it when it wraps.
    if (++packetCounter_ == 0) {
        packetCounter_ = 1;
    }
    // The only shown caller holds ioLock_, so each command gets its own number. A counter that
    // wraps to 0 continues at 1.
    packet.Id = packetCounter_;
    packet.WriteResult = iorNone;
    packet.BytesToWrite = bytesToWrite;
    packet.BytesWritten = 0;
    // The retry counts are read per command, so a change applies from the next command.
    packet.WriteAttempts = writeRetries_.load();
    packet.WriteBuffer = writeBuffer;
    packet.CommandDelay = commandDelay;
    packet.ReadResult = iorNone;
    packet.BytesToRead = bytesToRead;
    packet.BytesReceived = 0;
    packet.ReadAttempts = readRetries_.load();
    packet.UserObject = nullptr;
    packet.UserPointer = nullptr;
    // All zero, so a reused packet shows no bytes of an earlier command.
    packet.ReadBuffer.assign(bytesToRead, 0);
}

void TCommPortDriver::RunCommand(TIOCommandKind cmd, TIOPacket& packet) {
    if (destroying_.load()) {
        return;
    }
    commandDelay_ = static_cast<std::int32_t>(packet.CommandDelay);
    switch (cmd) {
    case iocRead:
        ReadPacket(packet);
        break;
    // iocReadWrite reads first and writes after; iocWriteRead does the reverse.
    case iocReadWrite:
        ReadPacket(packet);
        WriteReadPause();
        WritePacket(packet);
        break;
    case iocWrite:
        WritePacket(packet);
        break;
    case iocWriteRead:
        WritePacket(packet);
        WriteReadPause();
        ReadPacket(packet);
        break;
    case iocNone:
        break;
    }
    // The totals add whatever moved, also when a half failed or moved only part.
    rxBytes_.fetch_add(packet.BytesReceived);
    txBytes_.fetch_add(packet.BytesWritten);
}

void TCommPortDriver::LogCommand(TIOCommandKind cmd, const TIOPacket& packet) {
    const std::string lines = FormatIOLogLines(cmd, packet, Now());
    // Empty text or no open log writes nothing.
    if (!lines.empty() && log_ != nullptr) {
        log_->Append(lines);
    }
}

bool TCommPortDriver::Lock(std::uint32_t owner) {
    // Commands pass the lock gate under the guard, so checking for commands in progress under
    // it too leaves no window for another owner's command to slip in after the lock is taken.
    std::unique_lock guard(lockGuard_);
    // Yields rather than blocks, as drivers expect of it: a command ends within its time limits.
    while (commandsInProgress_.load() > 0) {
        guard.unlock();
        YieldThread();
        guard.lock();
    }
    // Any held lock is refused, the caller's own too, so owner 5 locking twice gets false the
    // second time.
    if (lockedBy_.load() != 0) {
        return false;
    }
    lockedBy_.store(owner);
    // Reset so that commands of other owners block at the gate from now on.
    unlockedEvent_.ResetEvent();
    return true;
}

bool TCommPortDriver::Unlock(std::uint32_t owner) {
    std::lock_guard guard(lockGuard_);
    const std::uint32_t holder = lockedBy_.load();
    // Unlocking an unlocked port succeeds; only another owner's lock is refused.
    if (holder != 0 && holder != owner) {
        return false;
    }
    lockedBy_.store(0);
    // Wakes every gate waiter, and each checks lockedBy_ again.
    unlockedEvent_.SetEvent();
    return true;
}

void TCommPortDriver::AttachDriver(TComponent* driver) {
    auto* notification = dynamic_cast<IPortDriverEventNotification*>(driver);
    if (notification == nullptr) {
        throw Exception("The component is not a valid protocol driver");
    }
    std::lock_guard lock(driversLock_);
    // A driver attached twice is listed once.
    if (std::find(drivers_.begin(), drivers_.end(), notification) == drivers_.end()) {
        drivers_.push_back(notification);
    }
}

void TCommPortDriver::DetachDriver(TComponent* driver) {
    auto* notification = dynamic_cast<IPortDriverEventNotification*>(driver);
    std::lock_guard lock(driversLock_);
    const auto found = std::find(drivers_.begin(), drivers_.end(), notification);
    // A component that is not a driver, or is not listed, is ignored.
    if (notification == nullptr || found == drivers_.end()) {
        return;
    }
    *found = drivers_.back();
    drivers_.pop_back();
}

void TCommPortDriver::SetActive(bool value) {
    std::lock_guard io(ioLock_);
    // Cleared first, so CaptureOSError records only what this open or close reported.
    pendingOSError_ = 0;
    pendingOSMessage_.clear();
    if (value) {
        const bool ok = OpenPort();
        CaptureOSError();
        // Active follows the result, so a failed open leaves the port inactive.
        active_.store(ok);
        TellDriversActiveChanged();
        if (ok) {
            RaisePortEvent(TNotifyEvent::Bind<&TCommPortDriver::DoCommPortOpened>(this),
                           pePortOpened);
        } else {
            // Open and close errors raise only the port's own handler. Drivers get notices only
            // for a successful open or close.
            RaisePortEvent(TNotifyEvent::Bind<&TCommPortDriver::DoCommPortOpenError>(this),
                           std::nullopt);
        }
    } else {
        const bool ok = ClosePort();
        CaptureOSError();
        // A failed close leaves the port active.
        active_.store(!ok);
        TellDriversActiveChanged();
        if (ok) {
            RaisePortEvent(TNotifyEvent::Bind<&TCommPortDriver::DoCommPortClosed>(this),
                           pePortClosed);
        } else {
            RaisePortEvent(TNotifyEvent::Bind<&TCommPortDriver::DoCommPortCloseError>(this),
                           std::nullopt);
        }
    }
}

void TCommPortDriver::TellDriversActiveChanged() {
    // Under the list's lock, so no driver is unbound and gone while it is told.
    std::lock_guard lock(driversLock_);
    for (IPortDriverEventNotification* driver : drivers_) {
        driver->PortActiveChanged(this);
    }
}

void TCommPortDriver::RaisePortEvent(TNotifyEvent portHandler,
                                     std::optional<TPortEvent> driverEvent) {
    if (destroying_.load()) {
        return;
    }
    // On the main thread the port handler runs at once; from any other thread it goes through the
    // notification thread.
    if (IsMainThread()) {
        portHandler(this);
    } else {
        notificationThread_->PostNotify(portHandler, true);
    }
    if (!driverEvent) {
        return;
    }
    // A copy, so WantedPortEvents and the posting run without driversLock_.
    IPortDriverEventNotificationArray drivers;
    {
        std::lock_guard lock(driversLock_);
        drivers = drivers_;
    }
    for (const IPortDriverEventNotification* driver : drivers) {
        if (driver->WantedPortEvents().Has(*driverEvent)) {
            // Driver notices always go through the notification thread, also on the main thread.
            const TNotifyEvent handler = NoticeHandler(*driver, *driverEvent);
            if (handler.Assigned()) {
                notificationThread_->PostNotify(handler, false);
            }
        }
    }
}

void TCommPortDriver::ReportCommError(bool isWrite, TIOResult error) {
    if (destroying_.load()) {
        return;
    }
    const TCommPortErrorEvent handler =
        isWrite ? TCommPortErrorEvent::Bind<&TCommPortDriver::DoCommErrorWriting>(this)
                : TCommPortErrorEvent::Bind<&TCommPortDriver::DoCommErrorReading>(this);
    if (IsMainThread()) {
        handler(error);
    } else {
        notificationThread_->PostError(handler, error);
    }
}

bool TCommPortDriver::CanPerformIO() {
    return Active();
}

bool TCommPortDriver::SettingsValid() {
    return false;
}

void TCommPortDriver::ClearBuffers() {
    std::lock_guard io(ioLock_);
    PurgeBuffers();
}

void TCommPortDriver::EnsureInactive() const {
    if (Active()) {
        throw Exception("Cannot change the communication port properties while it's active!");
    }
}

void TCommPortDriver::ChangeCheckedSetting(const std::function<bool()>& change) {
    std::lock_guard io(ioLock_);
    EnsureInactive();
    // A refused change is recorded as EINVAL, published as the last OS error, and thrown. Changes
    // run only while the port is inactive and ioLock_ is held.
    if (!change()) {
        RecordOSError(EINVAL);
        CaptureOSError();
        throw Exception("Invalid mode!");
    }
}

void TCommPortDriver::CaptureOSError() {
    SetOSError(pendingOSError_, pendingOSMessage_);
}

void TCommPortDriver::SetOSError(int code, const std::string& message) {
    lastOSErrorNumber_.store(code);
    std::lock_guard lock(textLock_);
    // An empty message takes the system's text for the code, as ReportConnectionLost does.
    lastOSErrorMessage_ = message.empty() ? std::system_category().message(code) : message;
}

void TCommPortDriver::ReportConnectionLost(int errorNumber) {
    SetOSError(errorNumber, {});
    RaisePortEvent(TNotifyEvent::Bind<&TCommPortDriver::DoCommPortDisconnected>(this),
                   pePortDisconnected);
}

void TCommPortDriver::ReportConnectionRestored() {
    // Code 0 replaces the error that the loss recorded.
    SetOSError(0, {});
    RaisePortEvent(TNotifyEvent::Bind<&TCommPortDriver::DoCommPortOpened>(this), pePortOpened);
}

std::string TCommPortDriver::LastOSErrorMessage() const {
    std::lock_guard lock(textLock_);
    return lastOSErrorMessage_;
}

void TCommPortDriver::SetLogIOActions(bool value) {
    std::lock_guard io(ioLock_);
    if (value == logIOActions_.load()) {
        return;
    }
    // The log exists before the flag turns on, and the flag turns off before the log goes, so
    // whenever the flag is set a log is present.
    if (value) {
        log_ = std::make_unique<TIOLogFile>(LogFile());
        logIOActions_.store(true);
    } else {
        logIOActions_.store(false);
        log_.reset();
    }
}

void TCommPortDriver::SetIOMonitor(std::shared_ptr<TIOMonitor> monitor) {
    std::lock_guard io(ioLock_);
    monitor_ = std::move(monitor);
}

std::string TCommPortDriver::LogFile() const {
    std::lock_guard lock(textLock_);
    return logFile_;
}

void TCommPortDriver::SetLogFile(const std::string& name) {
    std::lock_guard io(ioLock_);
    if (name == LogFile()) {
        return;
    }
    // Logging is turned off and then restored to its old state, so an open log moves to the new
    // name.
    const bool logging = logIOActions_.load();
    SetLogIOActions(false);
    {
        std::lock_guard lock(textLock_);
        logFile_ = name;
    }
    SetLogIOActions(logging);
}

void TCommPortDriver::SetReadRetries(std::uint32_t value) {
    readRetries_.store(value);
}

void TCommPortDriver::SetWriteRetries(std::uint32_t value) {
    writeRetries_.store(value);
}

// Each Do method runs the user's handler only when one is assigned. These are the handlers that
// RaisePortEvent and ReportCommError bind.
void TCommPortDriver::DoCommErrorReading(TIOResult error) {
    onCommErrorReading_.CallIfAssigned(error);
}

void TCommPortDriver::DoCommErrorWriting(TIOResult error) {
    onCommErrorWriting_.CallIfAssigned(error);
}

void TCommPortDriver::DoCommPortOpened(TObject* sender) {
    onCommPortOpened_.CallIfAssigned(sender);
}

void TCommPortDriver::DoCommPortOpenError(TObject* sender) {
    onCommPortOpenError_.CallIfAssigned(sender);
}

void TCommPortDriver::DoCommPortClosed(TObject* sender) {
    onCommPortClosed_.CallIfAssigned(sender);
}

void TCommPortDriver::DoCommPortCloseError(TObject* sender) {
    onCommPortCloseError_.CallIfAssigned(sender);
}

void TCommPortDriver::DoCommPortDisconnected(TObject* sender) {
    onCommPortDisconnected_.CallIfAssigned(sender);
}

} // namespace korvinta
