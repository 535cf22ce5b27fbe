#pragma once

#include "platform/Component.h"
#include "platform/CriticalSection.h"
#include "platform/CrossEvent.h"
#include "ports/CommTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace korvinta {

class TEventNotificationThread;
class TIOLogFile;
class TIOMonitor;

// The base of every communication port: one synchronous IO command at a time, an owner lock that
// reserves the port for one driver, byte counters, an optional IO log, the list of drivers bound
// to the port, and events raised on the main thread.
//
// A concrete port supplies the device operations. Release it through TFree (TOwned, an owner
// component): the destruction steps that close the device run in BeforeDestruction, while the
// concrete class still exists.
//
// Locks, outermost first; none is taken while one further down the list is held:
// 1. the lock guard (lockGuard_): LockedBy and the unlocked event. It stands alone: never held
//    while waiting, nor together with any other lock of the port;
// 2. the IO lock (ioLock_, re-entrant): held for a whole command, an open, a close, a purge and
//    a change of the log settings. A caller's BeforeCommand and AfterCommand run inside it, so a
//    driver that frees its data lock in the one takes it back in the other inside the IO lock.
//    Drivers make their port calls under their own IO lock, taken first, so no cycle forms;
// 3. the driver list's lock (driversLock_): bound drivers are told PortActiveChanged under it
//    and may only wake their own threads there;
// 4. innermost, taking nothing else: the callers' count (callersLock_), the texts (textLock_),
//    the IO monitor's lock and the notification thread's queue.
// Waits: the lock gate waits on the unlocked event; Lock yields while commands are in progress
// (a command ends within its time limits); the destruction waits on the callers' count.
class TCommPortDriver : public TComponent {
public:
    explicit TCommPortDriver(TComponent* owner);
    ~TCommPortDriver() override;

    void BeforeDestruction() override;

    // Runs one command as one indivisible exchange; returns the packet's Id, or 0 if nothing ran
    // (port closed or being destroyed). A packet is optional. Any thread may call it.
    std::uint32_t ExecuteIOCommand(TIOCommandKind cmd, std::uint32_t bytesToWrite,
                                   const BYTES& writeBuffer, std::uint32_t bytesToRead,
                                   std::uint32_t lockOwner, std::uint32_t commandDelay,
                                   TIOPacket* packet, TNotifyEvent beforeCommand,
                                   TNotifyEvent afterCommand);

    // Reserves the port for owner; false when it is locked already (also by owner).
    bool Lock(std::uint32_t owner);
    // Releases owner's reservation; false when another owner holds the port.
    bool Unlock(std::uint32_t owner);

    // `driver` must be a component that is an IPortDriverEventNotification.
    void AttachDriver(TComponent* driver);
    void DetachDriver(TComponent* driver);

    bool Active() const { return active_.load(); }
    virtual void SetActive(bool value);

    // Whether commands may run.
    virtual bool CanPerformIO();
    // Whether the settings would be accepted, without opening.
    virtual bool SettingsValid();

    // Takes the IO lock and discards the device's pending input and output.
    void ClearBuffers();

    bool ClearBuffersOnCommErrors() const { return clearBuffersOnCommErrors_.load(); }
    void SetClearBuffersOnCommErrors(bool value) { clearBuffersOnCommErrors_.store(value); }

    std::uint32_t LockedBy() const { return lockedBy_.load(); }
    bool Locked() const { return LockedBy() != 0; }

    std::int32_t LastOSErrorNumber() const { return lastOSErrorNumber_.load(); }
    std::string LastOSErrorMessage() const;

    std::int64_t TXBytes() const { return txBytes_.load(); }
    std::int64_t RXBytes() const { return rxBytes_.load(); }

    bool LogIOActions() const { return logIOActions_.load(); }
    // Opens (creating it if needed) or closes the log file; an error that prevents opening is
    // raised and logging stays off.
    void SetLogIOActions(bool value);
    std::string LogFile() const;
    void SetLogFile(const std::string& name);

    // The in-memory IO log a live view reads; null for none. Any thread.
    void SetIOMonitor(std::shared_ptr<TIOMonitor> monitor);

    std::uint32_t ReadRetries() const { return readRetries_.load(); }
    void SetReadRetries(std::uint32_t value);
    std::uint32_t WriteRetries() const { return writeRetries_.load(); }
    void SetWriteRetries(std::uint32_t value);

    // Events run on the main thread. Set them on the main thread.
    TCommPortErrorEvent OnCommErrorReading() const { return onCommErrorReading_; }
    void SetOnCommErrorReading(TCommPortErrorEvent handler) { onCommErrorReading_ = handler; }
    TCommPortErrorEvent OnCommErrorWriting() const { return onCommErrorWriting_; }
    void SetOnCommErrorWriting(TCommPortErrorEvent handler) { onCommErrorWriting_ = handler; }
    TNotifyEvent OnCommPortOpened() const { return onCommPortOpened_; }
    void SetOnCommPortOpened(TNotifyEvent handler) { onCommPortOpened_ = handler; }
    TNotifyEvent OnCommPortOpenError() const { return onCommPortOpenError_; }
    void SetOnCommPortOpenError(TNotifyEvent handler) { onCommPortOpenError_ = handler; }
    TNotifyEvent OnCommPortClosed() const { return onCommPortClosed_; }
    void SetOnCommPortClosed(TNotifyEvent handler) { onCommPortClosed_ = handler; }
    TNotifyEvent OnCommPortCloseError() const { return onCommPortCloseError_; }
    void SetOnCommPortCloseError(TNotifyEvent handler) { onCommPortCloseError_ = handler; }
    TNotifyEvent OnCommPortDisconnected() const { return onCommPortDisconnected_; }
    void SetOnCommPortDisconnected(TNotifyEvent handler) { onCommPortDisconnected_ = handler; }

protected:
    virtual void DoCommErrorReading(TIOResult error);
    virtual void DoCommErrorWriting(TIOResult error);
    virtual void DoCommPortOpened(TObject* sender);
    virtual void DoCommPortOpenError(TObject* sender);
    virtual void DoCommPortClosed(TObject* sender);
    virtual void DoCommPortCloseError(TObject* sender);
    virtual void DoCommPortDisconnected(TObject* sender);

    // The device operations, called with the IO lock held.
    virtual void ReadPacket(TIOPacket& packet) = 0;
    virtual void WritePacket(TIOPacket& packet) = 0;
    virtual void WriteReadPause() = 0;
    // Opens and configures the device; returns Ok. A failed system call is kept with
    // RecordOSError; SetActive captures it afterwards.
    virtual bool OpenPort() = 0;
    virtual bool ClosePort() = 0;
    virtual void PurgeBuffers() = 0;

    // For setters of concrete ports: raises when the port is open.
    void EnsureInactive() const;
    // For setters whose value may be refused: raises when the port is open, runs change, and
    // raises "Invalid mode!" (LastOSErrorNumber EINVAL) when it returns false.
    void ChangeCheckedSetting(const std::function<bool()>& change);
    // Keeps the error number of a failed system call for the next CaptureOSError; with a text
    // of its own where the reason is not an errno value (the name resolver's).
    void RecordOSError(int errorNumber, std::string message = {}) {
        pendingOSError_ = errorNumber;
        pendingOSMessage_ = std::move(message);
    }
    // LastOSErrorNumber := the kept error number (0 if none failed), LastOSErrorMessage := its
    // text.
    void CaptureOSError();
    // Raises OnCommErrorWriting or OnCommErrorReading on the main thread; never waits for it.
    void ReportCommError(bool isWrite, TIOResult error);
    // For a port whose device can go and come back while it stays open (a network connection),
    // from any thread: the device is gone (LastOSErrorNumber := errorNumber with its text,
    // OnCommPortDisconnected, the drivers' disconnected notice), and it is back
    // (LastOSErrorNumber := 0, OnCommPortOpened, the drivers' opened notice).
    void ReportConnectionLost(int errorNumber);
    void ReportConnectionRestored();

    // Serialises commands, opening, closing, purges and the log settings; re-entrant.
    TCriticalSection& IOLock() { return ioLock_; }
    // CommandDelay of the command being run.
    std::int32_t CommandDelay() const { return commandDelay_; }
    // True from the start of the destruction on.
    bool PortDestroying() const { return destroying_.load(); }

private:
    bool PassLockGate(std::uint32_t lockOwner);
    void RunCommand(TIOCommandKind cmd, TIOPacket& packet);
    void LogCommand(TIOCommandKind cmd, const TIOPacket& packet);
    void FillPacket(TIOPacket& packet, std::uint32_t bytesToWrite, const BYTES& writeBuffer,
                    std::uint32_t bytesToRead, std::uint32_t commandDelay);

    // At once on the main thread, else through the notification thread; drivers that want
    // driverEvent are told through the notification thread.
    void RaisePortEvent(TNotifyEvent portHandler, std::optional<TPortEvent> driverEvent);
    // Every ExecuteIOCommand is counted from its start to its end; the destruction waits until
    // none is left, woken by the last one out.
    void CallerEntered();
    void CallerLeft();
    bool CallersInside();
    void WaitForCallersToLeave();
    // Every bound driver's PortActiveChanged, at once on this thread.
    void TellDriversActiveChanged();
    void SetOSError(int code, const std::string& message);

    std::atomic<bool> logIOActions_{false};
    std::string logFile_; // written with the IO lock held
    std::unique_ptr<TIOLogFile> log_;
    std::shared_ptr<TIOMonitor> monitor_; // read and written with the IO lock held
    std::atomic<std::uint32_t> readRetries_{3};
    std::atomic<std::uint32_t> writeRetries_{3};
    std::atomic<std::uint32_t> lockedBy_{0};
    std::uint32_t packetCounter_ = 0;
    const TOwned<TEventNotificationThread> notificationThread_;
    TCriticalSection ioLock_;
    std::mutex lockGuard_;
    TCrossEvent unlockedEvent_{true, true};
    std::atomic<std::int32_t> commandsInProgress_{0};
    std::mutex callersLock_;
    std::condition_variable callersLeft_; // notified when the last caller leaves
    std::int32_t callersInside_ = 0;      // guarded by callersLock_
    std::atomic<std::int32_t> lastOSErrorNumber_{0};
    mutable std::mutex textLock_; // LastOSErrorMessage and LogFile
    std::string lastOSErrorMessage_;
    int pendingOSError_ = 0;
    std::string pendingOSMessage_;
    std::atomic<std::int64_t> txBytes_{0};
    std::atomic<std::int64_t> rxBytes_{0};
    TCommPortErrorEvent onCommErrorReading_;
    TCommPortErrorEvent onCommErrorWriting_;
    TNotifyEvent onCommPortOpened_;
    TNotifyEvent onCommPortOpenError_;
    TNotifyEvent onCommPortClosed_;
    TNotifyEvent onCommPortCloseError_;
    TNotifyEvent onCommPortDisconnected_;
    std::int32_t commandDelay_ = 0;
    std::atomic<bool> active_{false};
    std::atomic<bool> clearBuffersOnCommErrors_{true};
    std::atomic<bool> destroying_{false};
    mutable std::mutex driversLock_;
    IPortDriverEventNotificationArray drivers_;
};

} // namespace korvinta
