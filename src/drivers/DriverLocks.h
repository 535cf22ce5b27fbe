#pragma once

#include "platform/CriticalSection.h"
#include "platform/CrossEvent.h"

namespace korvinta {

class TThread;

// The scan gate, IO lock and data lock of a protocol driver, always taken in that order.
// The gate is not a lock: whoever needs the driver besides the scan thread clears it so that no
// new scan step starts meanwhile, and the first to leave sets it again. The IO lock serialises
// device IO; the data lock guards the driver's data and caches.
class TDriverLocks {
public:
    // Read, Write, tag registration, the port setter, port events and queued writes.
    void EnterFully();
    void LeaveFully();
    // The update thread: cached values only.
    void EnterForData();
    void LeaveForData();
    // The scan thread: waits for the gate without closing it. Gives up (false) when the scanner
    // is asked to end meanwhile, so stopping never waits for a gate that stays closed.
    bool EnterForScanning(const TThread* scanner);
    void LeaveForScanning();

    // A concrete driver frees the data lock during a long port exchange (the IO lock stays).
    void EnterDataLock() { dataLock_.Enter(); }
    void LeaveDataLock() { dataLock_.Leave(); }

private:
    void CloseGate();

    TCriticalSection dataLock_;
    TCriticalSection ioLock_;
    TCrossEvent scanGate_{true, true};
};

// Enter fully for the lifetime of the guard.
class TFullEntry {
public:
    explicit TFullEntry(TDriverLocks& locks) : locks_(locks) { locks_.EnterFully(); }
    ~TFullEntry() { locks_.LeaveFully(); }
    TFullEntry(const TFullEntry&) = delete;
    TFullEntry& operator=(const TFullEntry&) = delete;

private:
    TDriverLocks& locks_;
};

// Enter for data for the lifetime of the guard.
class TDataEntry {
public:
    explicit TDataEntry(TDriverLocks& locks) : locks_(locks) { locks_.EnterForData(); }
    ~TDataEntry() { locks_.LeaveForData(); }
    TDataEntry(const TDataEntry&) = delete;
    TDataEntry& operator=(const TDataEntry&) = delete;

private:
    TDriverLocks& locks_;
};

// Enter for scanning for the lifetime of the guard; Entered() is false when it gave up.
class TScanEntry {
public:
    TScanEntry(TDriverLocks& locks, const TThread* scanner)
        : locks_(locks), entered_(locks.EnterForScanning(scanner)) {}
    ~TScanEntry() {
        if (entered_) {
            locks_.LeaveForScanning();
        }
    }
    TScanEntry(const TScanEntry&) = delete;
    TScanEntry& operator=(const TScanEntry&) = delete;

    bool Entered() const { return entered_; }

private:
    TDriverLocks& locks_;
    bool entered_;
};

} // namespace korvinta
