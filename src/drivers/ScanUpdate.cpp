/*
 * Runs a protocol driver's update thread. Execute repeats RunCycle, which first drains the spool
 * of queued reads and finished writes and then asks the multi-value source which registered tags
 * are due and how long until the next one will be. Every delivery goes to the main thread through
 * Synchronize, so this thread is blocked while a tag's callback runs. The sleep that RunCycle
 * returns decides the wait between cycles. The time spent delivering due lists feeds a running
 * average that is passed to the average callback. Stop and the destructor end the thread through
 * AwaitThreadEnd.
 */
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
    // A null owner or one that is not a TProtocolDriver leaves owner_ null, and construction
    // fails. This means DeliverDueList can call owner_ without a check.
    if (owner_ == nullptr) {
        throw Exception("The component owner of the update thread must be a protocol driver!");
    }
    SetPriority(tpHighest);
}

// Requests never served go with the spool, undelivered.
TScanUpdate::~TScanUpdate() {
    Stop();
}

void TScanUpdate::BeforeDestruction() {
    Stop();
}

void TScanUpdate::ScanRead(const TTagRec& tagRec, TDeliveryTicket target) {
    spool_.QueueMessage(ScanReadMessage, TQueuedRead{tagRec, std::move(target)}, false);
    wake_.SetEvent();
}

void TScanUpdate::QueueWriteResult(std::unique_ptr<TQueuedWrite> write) {
    spool_.QueueMessage(ScanWriteMessage, std::move(write), true);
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
        // Starts at 1, so a cycle that throws is followed by a 1 ms wait before the next try.
        std::int32_t needSleep = 1;
        try {
            needSleep = RunCycle(totalMs, deliveries);
        } catch (...) {
            // A failed cycle is dropped; the next one tries again after the usual pause.
        }
        if (Terminated()) {
            break;
        }
        // No tag will become due, so only a queued request, Wake or Stop ends this wait.
        if (needSleep == NothingDue) {
            wake_.WaitFor(INFINITE);
        } else {
            // A zero or negative sleep is raised to 1 ms so the loop never spins without waiting.
            // For example, a source answer of 20 ms followed by a 35 ms delivery gives -15, which
            // becomes a 1 ms wait.
            wake_.WaitFor(needSleep <= 0 ? 1u : static_cast<std::uint32_t>(needSleep));
        }
    }
    ended_.SetEvent();
}

std::int32_t TScanUpdate::RunCycle(std::uint64_t& totalMs, std::uint64_t& deliveries) {
    ServeQueued();
    if (!multiValueSource_) {
        return NothingDue;
    }
    TArrayOfScanUpdateRec dueList;
    std::int64_t needSleep = multiValueSource_(dueList);
    if (!dueList.empty()) {
        const auto t0 = std::chrono::steady_clock::now();
        // Synchronize returns only after the main thread has run the lambda, so dueList can be
        // captured by reference.
        TThread::Synchronize([this, &dueList] { DeliverDueList(dueList); });
        const std::int64_t dt = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - t0)
                                    .count();
        totalMs += static_cast<std::uint64_t>(dt);
        ++deliveries;
        if (needSleep != NothingDue) {
            // Delivery time is taken off so that the wait still ends when the next tag falls due.
            // For example, 100 ms minus 30 ms of delivery gives 70.
            needSleep -= dt;
        }
        // Integer division gives whole milliseconds; for example, 25 ms over 4 deliveries gives 6.
        // At this point deliveries is at least 1.
        average_.CallIfAssigned(static_cast<double>(totalMs / deliveries));
    }
    // Clamps the low end so that a delivery far longer than the sleep does not wrap when narrowed
    // to 32 bits.
    return static_cast<std::int32_t>(
        std::max<std::int64_t>(needSleep, std::numeric_limits<std::int32_t>::min()));
}

void TScanUpdate::ServeQueued() {
    while (!Terminated()) {
        // The ID range covers both kinds of message. Stopping on Terminated leaves any remaining
        // requests in the spool.
        auto message = spool_.TakeMessage(ScanReadMessage, ScanWriteMessage);
        if (!message) {
            return;
        }
        // Dispatches to the Serve overload that matches the variant's alternative.
        std::visit([this](const auto& request) { Serve(request); }, message->Payload);
    }
}

void TScanUpdate::Serve(const TQueuedRead& read) {
    TDelivery delivery{read.TagRec.CallBack, read.Target, {}, tcScanRead};
    delivery.Result.OffSet = read.TagRec.OffSet;
    delivery.Result.TagOffSet = read.TagRec.TagOffSet;
    if (valueSource_) {
        valueSource_(read.TagRec, delivery.Result);
    } else {
        // Without a value source the tag still gets an answer, marked as a driver error.
        delivery.Result.QueryResult = ioDriverError;
    }
    TThread::Synchronize([this, &delivery] { Deliver(delivery); });
}

void TScanUpdate::Serve(const std::unique_ptr<TQueuedWrite>& write) {
    TScanWriteRec& rec = write->Rec;
    TDelivery delivery{rec.TagRec.CallBack, write->Target, {}, tcScanWrite};
    // The written values are moved out of the record, so the callback receives what was written
    // together with the write's result.
    delivery.Result.Values = std::move(rec.ValuesToWrite);
    delivery.Result.OffSet = rec.TagRec.OffSet;
    delivery.Result.TagOffSet = rec.TagRec.TagOffSet;
    delivery.Result.ValuesTimestamp = rec.ValueTimeStamp;
    delivery.Result.QueryResult = rec.WriteResult;
    TThread::Synchronize([this, &delivery] { Deliver(delivery); });
}

void TScanUpdate::Deliver(const TDelivery& delivery) const {
    // Checked on the main thread at delivery time. After Terminate nothing is delivered, and an
    // invalid ticket means the tag has gone.
    if (!Terminated() && delivery.CallBack && TicketValid(delivery.Target)) {
        delivery.CallBack(delivery.Result.Values, delivery.Result.ValuesTimestamp, delivery.Command,
                          delivery.Result.QueryResult, delivery.Result.TagOffSet);
    }
}

void TScanUpdate::DeliverDueList(TArrayOfScanUpdateRec& dueList) const {
    for (TScanUpdateRec& entry : dueList) {
        // Only to a tag that is still registered: that also proves it still exists.
        const TObject* target = entry.CallBack.Object();
        if (target != nullptr && owner_->HasTag(target)) {
            const auto* tag = dynamic_cast<const TComponent*>(target);
            // A tag that is already being destroyed is skipped even though it is still registered.
            // Due values always go out with tag offset 0.
            if (tag != nullptr && !tag->InState(csDestroying)) {
                entry.CallBack(entry.Values, entry.ValueTimeStamp, tcScanRead, entry.LastResult, 0);
            }
        }
    }
}

} // namespace korvinta
