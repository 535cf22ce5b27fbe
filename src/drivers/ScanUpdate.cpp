#include "drivers/ScanUpdate.h"

#include "drivers/ProtocolDriver.h"
#include "drivers/ScanThread.h"
#include "drivers/ThreadEnd.h"
#include "platform/Exception.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace korvinta {

TScanUpdate::TScanUpdate(const TAverageTimeCallback& averageCallback, TComponent* owner)
    : average_(averageCallback), owner_(dynamic_cast<TProtocolDriver*>(owner)) {
    if (owner_ == nullptr) {
        throw Exception("The component owner of the update thread must be a protocol driver!");
    }
    SetPriority(tpHighest);
}

TScanUpdate::~TScanUpdate() {
    Stop();
    // Requests that were never served are not delivered, but they are not leaked either.
    TSpoolMessage message;
    while (spool_.TakeMessage(message, ScanReadMessage, ScanWriteMessage, true)) {
        if (message.MsgID == ScanReadMessage) {
            delete reinterpret_cast<TQueuedRead*>(message.wParam);
        } else {
            delete reinterpret_cast<TQueuedWrite*>(message.wParam);
        }
    }
}

void TScanUpdate::BeforeDestruction() {
    Stop();
}

void TScanUpdate::ScanRead(const TTagRec& tagRec, TDeliveryTicket target) {
    auto read = std::make_unique<TQueuedRead>(TQueuedRead{tagRec, std::move(target)});
    spool_.QueueMessage(ScanReadMessage, reinterpret_cast<std::uintptr_t>(read.get()), 0, false);
    read.release(); // the message owns it now
    wake_.SetEvent();
}

void TScanUpdate::QueueWriteResult(std::unique_ptr<TQueuedWrite> write) {
    spool_.QueueMessage(ScanWriteMessage, reinterpret_cast<std::uintptr_t>(write.get()), 0, true);
    write.release(); // the message owns it now
    wake_.SetEvent();
}

void TScanUpdate::Stop() {
    Terminate();
    wake_.SetEvent();
    AwaitThreadEnd(*this, ended_);
}

void TScanUpdate::Execute() {
    std::uint64_t totalMs = 0;
    std::uint64_t deliveries = 0;
    while (!Terminated()) {
        // Cleared before the cycle, not after it: a request queued while the cycle runs keeps
        // its wake-up and is served at once instead of after the whole pause.
        wake_.ResetEvent();
        std::int32_t needSleep = 1;
        try {
            needSleep = RunCycle(totalMs, deliveries);
        } catch (...) {
            // A failed cycle is dropped; the next one tries again after the usual pause.
        }
        if (!Terminated()) {
            wake_.WaitFor(needSleep <= 0 ? 1u : static_cast<std::uint32_t>(needSleep));
        }
    }
    ended_.SetEvent();
}

std::int32_t TScanUpdate::RunCycle(std::uint64_t& totalMs, std::uint64_t& deliveries) {
    ServeQueued();
    if (!multiValueSource_) {
        return 1;
    }
    dueList_.clear();
    std::int64_t needSleep = multiValueSource_(dueList_);
    if (!dueList_.empty()) {
        const auto t0 = std::chrono::steady_clock::now();
        TThread::Synchronize([this] { DeliverDueList(); });
        const std::int64_t dt = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - t0)
                                    .count();
        totalMs += static_cast<std::uint64_t>(dt);
        ++deliveries;
        needSleep -= dt;
        average_.CallIfAssigned(static_cast<double>(totalMs / deliveries));
    }
    return static_cast<std::int32_t>(
        std::max<std::int64_t>(needSleep, std::numeric_limits<std::int32_t>::min()));
}

void TScanUpdate::ServeQueued() {
    // Whatever happens, the next delivery starts from nothing.
    struct TCurrentReset {
        TScanUpdate& update;
        ~TCurrentReset() {
            update.currentCallback_ = {};
            update.currentTarget_.reset();
            update.currentResult_ = {};
        }
    };
    TSpoolMessage message;
    while (!Terminated() && spool_.TakeMessage(message, ScanReadMessage, ScanWriteMessage, true)) {
        TCurrentReset reset{*this};
        if (message.MsgID == ScanReadMessage) {
            std::unique_ptr<TQueuedRead> read(reinterpret_cast<TQueuedRead*>(message.wParam));
            ServeRead(*read);
        } else {
            std::unique_ptr<TQueuedWrite> write(reinterpret_cast<TQueuedWrite*>(message.wParam));
            ServeWrite(*write);
        }
    }
}

void TScanUpdate::ServeRead(const TQueuedRead& read) {
    currentCallback_ = read.TagRec.CallBack;
    currentTarget_ = read.Target;
    currentResult_.OffSet = read.TagRec.OffSet;
    currentResult_.TagOffSet = read.TagRec.TagOffSet;
    if (valueSource_) {
        valueSource_(read.TagRec, currentResult_);
    } else {
        currentResult_.QueryResult = ioDriverError;
    }
    currentCommand_ = tcScanRead;
    TThread::Synchronize([this] { DeliverCurrent(); });
}

void TScanUpdate::ServeWrite(TQueuedWrite& write) {
    currentCallback_ = write.Rec.TagRec.CallBack;
    currentTarget_ = write.Target;
    currentResult_.Values = std::move(write.Rec.ValuesToWrite);
    currentResult_.OffSet = write.Rec.TagRec.OffSet;
    currentResult_.TagOffSet = write.Rec.TagRec.TagOffSet;
    currentResult_.ValuesTimestamp = write.Rec.ValueTimeStamp;
    currentResult_.QueryResult = write.Rec.WriteResult;
    currentCommand_ = tcScanWrite;
    TThread::Synchronize([this] { DeliverCurrent(); });
}

void TScanUpdate::DeliverCurrent() {
    if (!Terminated() && currentCallback_ && TicketValid(currentTarget_)) {
        currentCallback_(currentResult_.Values, currentResult_.ValuesTimestamp, currentCommand_,
                         currentResult_.QueryResult, currentResult_.TagOffSet);
    }
}

void TScanUpdate::DeliverDueList() {
    for (TScanUpdateRec& entry : dueList_) {
        // Only to a tag that is still registered: that also proves it still exists.
        const TObject* target = entry.CallBack.Object();
        if (target != nullptr && owner_->HasTag(target)) {
            const auto* tag = dynamic_cast<const TComponent*>(target);
            if (tag != nullptr && !tag->InState(csDestroying)) {
                entry.CallBack(entry.Values, entry.ValueTimeStamp, tcScanRead, entry.LastResult, 0);
            }
        }
        entry.Values.clear();
    }
    dueList_.clear();
}

} // namespace korvinta
