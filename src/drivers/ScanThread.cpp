#include "drivers/ScanThread.h"

#include "drivers/ScanUpdate.h"
#include "drivers/ThreadEnd.h"
#include "platform/Exception.h"
#include "platform/YieldThread.h"

namespace korvinta {

TScanThread::TScanThread(TScanUpdate* updater) : updater_(updater) {
    SetPriority(tpHighest);
}

// Writes that never ran go with the spool, undelivered.
TScanThread::~TScanThread() {
    Stop();
}

void TScanThread::BeforeDestruction() {
    Stop();
}

void TScanThread::ScanWrite(std::unique_ptr<TQueuedWrite> write) {
    if (!Started() || started_.WaitFor(INFINITE) != wrSignaled) {
        throw Exception("The thread is suspended?");
    }
    spool_.QueueMessage(ScanWriteMessage, std::move(write), true);
    wake_.SetEvent();
}

void TScanThread::WaitStarted() {
    if (Started()) {
        started_.WaitFor(INFINITE);
    }
}

void TScanThread::Stop() {
    Terminate();
    wake_.SetEvent();
    AwaitThreadEnd(*this, ended_);
}

void TScanThread::Execute() {
    started_.SetEvent();
    while (!Terminated()) {
        // Cleared before the work is looked at: a wake-up that comes meanwhile is kept.
        wake_.ResetEvent();
        ProcessWrites();
        if (Terminated()) {
            break;
        }
        if (!HasScanWork()) {
            wake_.WaitFor(INFINITE);
            continue;
        }
        ScanOnce();
        const std::uint32_t pause = MinimumPause();
        if (pause != 0) {
            Pause(pause);
        }
    }
    ended_.SetEvent();
}

void TScanThread::ProcessWrites() {
    if (!writeProc_) {
        return;
    }
    while (!Terminated()) {
        auto message = spool_.TakeMessage(ScanWriteMessage, ScanWriteMessage);
        if (!message) {
            return;
        }
        std::unique_ptr<TQueuedWrite> write = std::move(message->Payload);
        try {
            write->Rec.WriteResult = writeProc_(write->Rec.TagRec, write->Rec.ValuesToWrite);
        } catch (...) {
            // The write failed inside the driver; the tag still learns of it.
            write->Rec.WriteResult = ioDriverError;
        }
        if (updater_ != nullptr) {
            updater_->QueueWriteResult(std::move(write));
        }
    }
}

bool TScanThread::HasScanWork() const {
    if (!readProc_) {
        return false;
    }
    try {
        return !scanWork_ || scanWork_();
    } catch (...) {
        return true; // the scan step finds out
    }
}

void TScanThread::ScanOnce() {
    if (!readProc_) {
        return;
    }
    std::int32_t needSleep = 0;
    try {
        readProc_(this, needSleep);
    } catch (...) {
        needSleep = 0; // a failed scan step is dropped; the next cycle tries again
    }
    // Whoever waits for the driver's locks gets them before the next step. The scan thread gives
    // way here rather than the locks on leaving, so a step run by a test costs no time slice.
    if (needSleep > 0) {
        Pause(static_cast<std::uint32_t>(needSleep));
    } else {
        YieldThread();
    }
}

// A write queued or a stop asked for during the pause ends it.
void TScanThread::Pause(std::uint32_t ms) {
    wake_.WaitFor(ms);
}

} // namespace korvinta
