#include "drivers/ScanThread.h"

#include "drivers/ScanUpdate.h"
#include "drivers/ThreadEnd.h"
#include "platform/Exception.h"
#include "platform/YieldThread.h"

namespace korvinta {

TScanThread::TScanThread(TScanUpdate* updater) : updater_(updater) {
    SetPriority(tpHighest);
}

TScanThread::~TScanThread() {
    Stop();
    // Writes that never ran are not delivered, but they are not leaked either.
    TSpoolMessage message;
    while (spool_.TakeMessage(message, ScanWriteMessage, ScanWriteMessage, true)) {
        delete reinterpret_cast<TQueuedWrite*>(message.wParam);
    }
}

void TScanThread::BeforeDestruction() {
    Stop();
}

void TScanThread::ScanWrite(std::unique_ptr<TQueuedWrite> write) {
    if (!Started() || started_.WaitFor(INFINITE) != wrSignaled) {
        throw Exception("The thread is suspended?");
    }
    spool_.QueueMessage(ScanWriteMessage, reinterpret_cast<std::uintptr_t>(write.get()), 0, true);
    write.release(); // the message owns it now
    writeEvent_.SetEvent();
}

void TScanThread::WaitStarted() {
    if (Started()) {
        started_.WaitFor(INFINITE);
    }
}

void TScanThread::Stop() {
    Terminate();
    stopping_.SetEvent();
    AwaitThreadEnd(*this, ended_);
}

void TScanThread::Execute() {
    started_.SetEvent();
    while (!Terminated()) {
        ProcessWrites();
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
    writeEvent_.WaitFor(1);
    writeEvent_.ResetEvent();
    TSpoolMessage message;
    while (!Terminated() && spool_.TakeMessage(message, ScanWriteMessage, ScanWriteMessage, true)) {
        std::unique_ptr<TQueuedWrite> write(reinterpret_cast<TQueuedWrite*>(message.wParam));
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

void TScanThread::ScanOnce() {
    if (!readProc_) {
        return;
    }
    try {
        std::int32_t needSleep = 0;
        readProc_(this, needSleep);
        if (needSleep > 0) {
            Pause(static_cast<std::uint32_t>(needSleep));
        } else if (needSleep < 0) {
            YieldThread();
        }
    } catch (...) {
        // A failed scan step is dropped; the next cycle tries again.
    }
}

void TScanThread::Pause(std::uint32_t ms) {
    stopping_.WaitFor(ms);
}

} // namespace korvinta
