#include "drivers/DriverLocks.h"

#include "platform/Thread.h"
#include "platform/YieldThread.h"

namespace korvinta {
namespace {

// How often a scan thread waiting for the gate looks whether it is asked to end.
constexpr std::uint32_t GateCheckMs = 10;

} // namespace

void TDriverLocks::CloseGate() {
    while (!scanGate_.ResetEvent()) {
        YieldThread();
    }
}

void TDriverLocks::EnterFully() {
    CloseGate();
    ioLock_.Enter();
    dataLock_.Enter();
}

void TDriverLocks::LeaveFully() {
    // The gate opens before the locks go: once the IO lock is free, a thread that destroys the
    // driver may take it, and nothing of the driver may be touched after that.
    scanGate_.SetEvent();
    dataLock_.Leave();
    ioLock_.Leave();
}

void TDriverLocks::EnterForData() {
    CloseGate();
    dataLock_.Enter();
}

void TDriverLocks::LeaveForData() {
    dataLock_.Leave();
    scanGate_.SetEvent();
}

bool TDriverLocks::EnterForScanning(const TThread* scanner) {
    while (scanGate_.WaitFor(GateCheckMs) != wrSignaled) {
        if (scanner != nullptr && scanner->Terminated()) {
            return false;
        }
    }
    ioLock_.Enter();
    dataLock_.Enter();
    return true;
}

void TDriverLocks::LeaveForScanning() {
    dataLock_.Leave();
    ioLock_.Leave();
}

} // namespace korvinta
