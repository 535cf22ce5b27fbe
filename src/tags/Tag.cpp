/*
 * Implements the tag base: statistics counters that raise result notifications, change and update
 * events, subscription lists and a one-time teardown. Each Count call adds to its counter with an
 * overflow check and, for a non-zero count, runs the subscribers and then the assigned event.
 * RaiseChange runs the first event, the change subscribers and the last event on the calling
 * thread, then queues a snapshot for the main thread when an async handler is set. Release runs
 * from both BeforeDestruction and the destructor but does its work once, cancelling queued calls
 * before the lists are emptied.
 */
#include "tags/Tag.h"

#include "platform/Guid.h"
#include "platform/Thread.h"

#include <limits>
#include <stdexcept>

namespace korvinta {
namespace {

// The check comes before the add, so on overflow the counter keeps its old value: with counter
// 4294967290, n 6 gives 6 > 5 and throws, while n 5 reaches exactly the maximum.
void AddToCounter(std::uint32_t& counter, std::uint32_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max() - counter) {
        throw std::overflow_error("Arithmetic overflow");
    }
    counter += n;
}

} // namespace

// Every new tag starts with a fresh identity; a tag read from a stream has it replaced through
// SetTagGUID.
TTag::TTag(TComponent* owner) : TComponent(owner), tagGUID_(CreateGUIDText()) {}

TTag::~TTag() {
    Release();
}

void TTag::BeforeDestruction() {
    TComponent::BeforeDestruction();
    Release();
}

// The flag turns the second call, from the destructor after BeforeDestruction, into a no-op.
void TTag::Release() {
    if (released_) {
        return;
    }
    released_ = true;
    // Nothing queued may reach a tag that is going away.
    TThread::RemoveQueuedEvents(this);
    // Removal subscribers run before any list is cleared, so they are notified while the tag is
    // still whole.
    removalHandlers_.Call(this);
    readOKHandlers_.Clear();
    readFaultHandlers_.Clear();
    writeOKHandlers_.Clear();
    writeFaultHandlers_.Clear();
    changeHandlers_.Clear();
    removalHandlers_.Clear();
}

void TTag::SetTagGUID(const std::string& value) {
    // Outside stream reading the call is ignored; NewTagGUID is the protected way to change
    // identity afterwards.
    if (InState(csReading)) {
        tagGUID_ = value;
    }
}

void TTag::NewTagGUID() {
    tagGUID_ = CreateGUIDText();
}

void TTag::UnsubscribeObject(const void* object) {
    readOKHandlers_.RemoveObject(object);
    readFaultHandlers_.RemoveObject(object);
    writeOKHandlers_.RemoveObject(object);
    writeFaultHandlers_.RemoveObject(object);
    changeHandlers_.RemoveObject(object);
    removalHandlers_.RemoveObject(object);
}

void TTag::CountReadOK(std::uint32_t n) {
    AddToCounter(commReadsOK_, n);
    // A zero count still passes the overflow check but raises nothing.
    if (n != 0) {
        NotifyReadOK();
    }
}

void TTag::CountReadFault(std::uint32_t n) {
    AddToCounter(commReadErrors_, n);
    if (n != 0) {
        NotifyReadFault();
    }
}

void TTag::CountWriteOK(std::uint32_t n) {
    AddToCounter(commWritesOk_, n);
    if (n != 0) {
        NotifyWriteOK();
    }
}

void TTag::CountWriteFault(std::uint32_t n) {
    AddToCounter(commWriteErrors_, n);
    if (n != 0) {
        NotifyWriteFault();
    }
}

void TTag::NotifyReadOK() {
    readOKHandlers_.Call(this);
    onCommReadOK_.CallIfAssigned(this);
}

void TTag::NotifyReadFault() {
    readFaultHandlers_.Call(this);
    onCommReadError_.CallIfAssigned(this);
}

void TTag::NotifyWriteOK() {
    writeOKHandlers_.Call(this);
    onCommWriteOK_.CallIfAssigned(this);
}

void TTag::NotifyWriteFault() {
    writeFaultHandlers_.Call(this);
    onCommWriteError_.CallIfAssigned(this);
}

void TTag::RaiseChange() {
    onValueChangeFirst_.CallIfAssigned(this);
    changeHandlers_.Call(this);
    onValueChangeLast_.CallIfAssigned(this);
    // Nothing is queued once the queue is shut down. The snapshot is taken now on the calling
    // thread, and the call is queued under this tag so Release can cancel it before the captured
    // pointer dangles.
    if (onAsyncValueChange_.Assigned() && !TThread::QueueShutDown()) {
        TThread::Queue(
            this, [this, snapshot = TakeChangeSnapshot()] { DeliverChangeOnMainThread(snapshot); });
    }
}

void TTag::RaiseUpdate() {
    onUpdate_.CallIfAssigned(this);
}

void TTag::DeliverChangeOnMainThread(const TArrayOfDouble& snapshot) {
    AsyncValueChange(snapshot);
}

// Virtual hooks: the base takes an empty snapshot and ignores its delivery, so a derived tag
// supplies both.
void TTag::AsyncValueChange(const TArrayOfDouble& /*snapshot*/) {}

TArrayOfDouble TTag::TakeChangeSnapshot() {
    return {};
}

} // namespace korvinta
