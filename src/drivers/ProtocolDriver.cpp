/*
 * Base of the protocol drivers: it keeps the registered tags, binds one communication port and
 * feeds two worker threads through bound member callbacks. The scan thread calls LockedScanStep
 * and LockedScanWrite, and the update thread calls LockedFetchValues and GetMultipleValues, all
 * under the shared TDriverLocks. Synchronous Read and Write run on the caller's thread under both
 * locks. Queued requests go through requestLock_ and closing_ so that nothing new is queued once
 * shutdown begins. Release runs once, in this order: refuse requests, stop the threads, release
 * the tags, then unbind the port.
 */
#include "drivers/ProtocolDriver.h"

#include "drivers/ScanThread.h"
#include "drivers/ScanUpdate.h"
#include "drivers/ScanableTag.h"
#include "platform/Exception.h"
#include "platform/YieldThread.h"
#include "ports/CommPort.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace korvinta {
namespace {

// Starts at 1, so no driver ever gets 0 as its number.
std::atomic<std::uint32_t> nextDriverID{1};

} // namespace

// Hands out IDs without a lock; the ID identifies this driver to a port's Lock/LockedBy/Unlock.
std::uint32_t TProtocolDriver::NextDriverID() {
    std::uint32_t current = nextDriverID.load();
    do {
        // Throws rather than wrap, so the largest value is never handed out and no two drivers can
        // share a number.
        if (current == std::numeric_limits<std::uint32_t>::max()) {
            throw std::overflow_error("No protocol driver number is left");
        }
    } while (!nextDriverID.compare_exchange_weak(current, current + 1));
    return current;
}

// Only creates and wires the threads; they start in AfterConstruction, once the derived
// constructors have run.
TProtocolDriver::TProtocolDriver(TComponent* owner) : TComponent(owner), driverID_(NextDriverID()) {
    updateThread_ = Create<TScanUpdate>(
        TAverageTimeCallback::Bind<&TProtocolDriver::SetAvgTagUpdateTime>(this), this);
    updateThread_->SetPriority(tpHighest);
    updateThread_->SetValueSource(TGetValues::Bind<&TProtocolDriver::LockedFetchValues>(this));
    updateThread_->SetMultiValueSource(
        TGetMultipleValues::Bind<&TProtocolDriver::GetMultipleValues>(this));

    // The scan thread gets the update thread so it can pass finished writes on to it.
    scanThread_ = Create<TScanThread>(updateThread_.get());
    scanThread_->SetPriority(tpTimeCritical);
    scanThread_->SetReadProc(TScanReadProc::Bind<&TProtocolDriver::LockedScanStep>(this));
    scanThread_->SetWriteProc(TScanWriteProc::Bind<&TProtocolDriver::LockedScanWrite>(this));
    scanThread_->SetScanWorkCheck(TScanWorkCheck::Bind<&TProtocolDriver::HasScanWork>(this));
}

TProtocolDriver::~TProtocolDriver() {
    // Released without TFree, the derived driver is gone already: still stop and unbind.
    Release();
}

void TProtocolDriver::AfterConstruction() {
    TComponent::AfterConstruction();
    updateThread_->Start();
    scanThread_->Start();
    // Waits for the scan thread so that it is running before the constructing call returns.
    scanThread_->WaitStarted();
}

void TProtocolDriver::BeforeDestruction() {
    // CloseRequests takes requestLock_, so a ScanRead or ScanWrite already inside it finishes
    // before closing_ is set.
    CloseRequests(); // before the component state changes, which ScanRead reads
    TComponent::BeforeDestruction();
    Release();
}

void TProtocolDriver::CloseRequests() {
    std::lock_guard lock(requestLock_);
    closing_.store(true);
}

// The released_ guard makes the destructor's call a no-op after BeforeDestruction has already
// released.
void TProtocolDriver::Release() {
    if (released_) {
        return;
    }
    CloseRequests();
    StopThreads();
    ReleaseTags();
    SetCommunicationPort(nullptr);
    released_ = true;
}

// The threads are moved out under threadsLock_ and destroyed outside it, so WakeThreads finds them
// gone and does not block while they stop.
void TProtocolDriver::StopThreads() {
    TOwned<TScanThread> scanThread;
    TOwned<TScanUpdate> updateThread;
    {
        std::lock_guard lock(threadsLock_);
        scanThread = std::move(scanThread_);
        updateThread = std::move(updateThread_);
    }
    scanThread.reset(); // first: it hands finished writes to the update thread
    updateThread.reset();
}

// Works on a copy, because ForgetDriver and UnregisterTag change tags_ and take the locks
// themselves. Tags are released in reverse order of registration.
void TProtocolDriver::ReleaseTags() {
    std::vector<TComponent*> registered;
    {
        std::lock_guard lock(tagsLock_);
        registered = tags_;
    }
    for (auto tag = registered.rbegin(); tag != registered.rend(); ++tag) {
        if (auto* bound = dynamic_cast<IDriverBoundTag*>(*tag)) {
            bound->ForgetDriver(); // a registered tag unregisters itself
        }
        // Skipped when ForgetDriver has already unregistered the tag.
        if (HasTag(*tag)) {
            UnregisterTag(*tag);
        }
    }
}

// Passing the current port does nothing, and passing nullptr only unbinds. An explicit port lock
// held under this driver's ID is released before detaching.
void TProtocolDriver::SetCommunicationPort(TCommPortDriver* newPort) {
    TFullEntry entry(locks_);
    TCommPortDriver* const current = port_.load();
    if (newPort == current) {
        return;
    }
    if (current != nullptr) {
        if (current->LockedBy() == driverID_) {
            current->Unlock(driverID_);
        }
        current->DetachDriver(this);
        // Cleared before the new port attaches, so no reader sees the old port after it was
        // detached.
        port_.store(nullptr);
    }
    if (newPort != nullptr) {
        newPort->AttachDriver(this);
    }
    port_.store(newPort);
    // Sleeping threads re-check the port; GetMultipleValues answers NothingDue without a usable
    // one.
    WakeThreads();
}

void TProtocolDriver::RegisterTag(TComponent* tagObj) {
    // Checked before any lock is taken, so a rejected tag leaves the driver unchanged.
    if (dynamic_cast<IScanableTagInterface*>(tagObj) == nullptr) {
        throw Exception("The IScanableTagInterface Interface isn't supported!");
    }
    {
        TFullEntry entry(locks_);
        // A new tag starts with scan-valid false; a second registration of the same tag throws
        // from AttachTagEntry.
        AttachTagEntry(tagObj, false);
    }
    // Called after the locks are left, so threadsLock_ is never taken while locks_ is held.
    WakeThreads();
}

void TProtocolDriver::UnregisterTag(TComponent* tagObj) {
    {
        TFullEntry entry(locks_);
        DetachTagEntry(tagObj);
    }
    WakeThreads();
}

void TProtocolDriver::WakeThreads() {
    // Gone once the driver has stopped them; a port may open on another thread meanwhile.
    std::lock_guard lock(threadsLock_);
    if (scanThread_) {
        scanThread_->Wake();
    }
    if (updateThread_) {
        updateThread_->Wake();
    }
}

// False while no tag is registered.
bool TProtocolDriver::HasScanWork() {
    return TagCount() > 0;
}

void TProtocolDriver::PortActiveChanged(TCommPortDriver* port) {
    if (port != nullptr && port == port_.load()) {
        WakeThreads();
    }
}

std::int32_t TProtocolDriver::TagCount() const {
    std::lock_guard lock(tagsLock_);
    return static_cast<std::int32_t>(tags_.size());
}

TComponent* TProtocolDriver::Tags(std::int32_t index) const {
    std::lock_guard lock(tagsLock_);
    // Both negative and too-large indexes throw out_of_range.
    if (index < 0 || static_cast<std::size_t>(index) >= tags_.size()) {
        throw std::out_of_range("Out of bounds!");
    }
    return tags_[static_cast<std::size_t>(index)];
}

bool TProtocolDriver::HasTag(const TObject* tagObj) const {
    std::lock_guard lock(tagsLock_);
    return std::any_of(tags_.begin(), tags_.end(), [tagObj](const TComponent* tag) {
        return static_cast<const TObject*>(tag) == tagObj;
    });
}

void TProtocolDriver::AttachTagEntry(TComponent* tagObj, bool tagValid) {
    {
        std::lock_guard lock(tagsLock_);
        if (std::find(tags_.begin(), tags_.end(), tagObj) != tags_.end()) {
            throw Exception("This Tag already linked with this protocol driver!");
        }
        tags_.push_back(tagObj);
    }
    // The flag is set outside tagsLock_, so the tag's own code does not run under that mutex.
    if (auto* scanable = dynamic_cast<IScanableTagInterface*>(tagObj)) {
        scanable->SetScanValid(tagValid);
    }
}

void TProtocolDriver::DetachTagEntry(TComponent* tagObj) {
    {
        std::lock_guard lock(tagsLock_);
        const auto found = std::find(tags_.begin(), tags_.end(), tagObj);
        // Detaching a tag that is not registered does nothing, and its flag is left as it was.
        if (found == tags_.end()) {
            return;
        }
        tags_.erase(found);
    }
    if (auto* scanable = dynamic_cast<IScanableTagInterface*>(tagObj)) {
        scanable->SetScanValid(false);
    }
}

// The request number is read under requestLock_, so concurrent callers each get their own number.
std::uint32_t TProtocolDriver::ScanRead(const TTagRec& tagRec) {
    std::lock_guard lock(requestLock_);
    if (RequestsRefused()) {
        return 0;
    }
    ++readRequests_; // wraps to 0 after the largest value
    // The ticket for the callback's object lets Notification drop the result if that object is
    // removed first.
    updateThread_->ScanRead(tagRec, targets_.Ticket(tagRec.CallBack.Object()));
    return readRequests_;
}

std::uint32_t TProtocolDriver::ScanWrite(const TTagRec& tagRec, const TArrayOfDouble& values) {
    // Answered at once on the caller's thread with ioReadOnlyProtocol, without queuing anything or
    // taking a lock.
    if (ReadOnly()) {
        tagRec.CallBack.CallIfAssigned(values, Now(), tcScanWrite, ioReadOnlyProtocol,
                                       tagRec.TagOffSet);
        return 0;
    }
    std::lock_guard lock(requestLock_);
    if (RequestsRefused()) {
        return 0;
    }
    ++writeRequests_; // wraps to 0 after the largest value
    auto write = std::make_unique<TQueuedWrite>();
    write->Rec.RequestID = writeRequests_;
    write->Rec.TagRec = tagRec;
    write->Rec.ValuesToWrite = values;
    write->Rec.WriteResult = ioNone;
    write->Rec.ValueTimeStamp = Now();
    write->Target = targets_.Ticket(tagRec.CallBack.Object());
    scanThread_->ScanWrite(std::move(write));
    // Gives the scan thread a chance to pick up the write.
    YieldThread();
    return writeRequests_;
}

void TProtocolDriver::SetRequestCounters(std::uint32_t lastRead, std::uint32_t lastWrite) {
    std::lock_guard lock(requestLock_);
    readRequests_ = lastRead;
    writeRequests_ = lastWrite;
}

// The callback runs while both locks are still held, because entry lives until the end of the
// method.
void TProtocolDriver::Read(const TTagRec& tagRec) {
    TFullEntry entry(locks_);
    TArrayOfDouble values;
    // LastFailure then describes only this call; SettleFailure completes it from the result.
    ClearFailure();
    const TProtocolIOResult result = DeviceRead(tagRec, values, true);
    SettleFailure(result);
    tagRec.CallBack.CallIfAssigned(values, Now(), tcRead, result, tagRec.TagOffSet);
}

void TProtocolDriver::Write(const TTagRec& tagRec, const TArrayOfDouble& values) {
    if (ReadOnly()) {
        tagRec.CallBack.CallIfAssigned(values, Now(), tcWrite, ioReadOnlyProtocol,
                                       tagRec.TagOffSet);
        return;
    }
    TFullEntry entry(locks_);
    ClearFailure();
    const TProtocolIOResult result = DeviceWrite(tagRec, values, true);
    SettleFailure(result);
    tagRec.CallBack.CallIfAssigned(values, Now(), tcWrite, result, tagRec.TagOffSet);
}

TIOFailure TProtocolDriver::LastFailure() const {
    const std::lock_guard lock(failureLock_);
    return lastFailure_;
}

void TProtocolDriver::RecordFailure(TIOFailure failure) {
    const std::lock_guard lock(failureLock_);
    lastFailure_ = std::move(failure);
}

void TProtocolDriver::ClearFailure() {
    RecordFailure({});
}

// Example: a ioTimeOut without a recorded cause becomes {fcDriverError, 0, ioTimeOut}, while a
// recorded cause keeps its fields and only gets Result set to ioTimeOut.
void TProtocolDriver::SettleFailure(TProtocolIOResult result) {
    const std::lock_guard lock(failureLock_);
    if (result == ioOk) {
        lastFailure_ = {};
    } else if (lastFailure_.Cause == fcNone) {
        lastFailure_ = {fcDriverError, 0, result, 0, {}};
    } else {
        lastFailure_.Result = result;
    }
}

void TProtocolDriver::EnterDataLock(TObject* /*sender*/) {
    locks_.EnterDataLock();
}

void TProtocolDriver::LeaveDataLock(TObject* /*sender*/) {
    locks_.LeaveDataLock();
}

void TProtocolDriver::LockedScanStep(TObject* sender, std::int32_t& needSleep) {
    // ScanStep runs only when the entry is granted for this thread; otherwise needSleep is left as
    // the scan thread passed it.
    TScanEntry entry(locks_, dynamic_cast<const TThread*>(sender));
    if (entry.Entered()) {
        ScanStep(sender, needSleep);
    }
}

// Called by the scan thread for queued writes; it passes sync false, and the update thread
// delivers the result.
TProtocolIOResult TProtocolDriver::LockedScanWrite(const TTagRec& tagRec,
                                                   const TArrayOfDouble& values) {
    if (ReadOnly()) {
        return ioReadOnlyProtocol;
    }
    TFullEntry entry(locks_);
    return DeviceWrite(tagRec, values, false);
}

void TProtocolDriver::LockedFetchValues(const TTagRec& tagRec, TScanReadRec& values) {
    TDataEntry entry(locks_);
    FetchCachedValues(tagRec, values);
}

// Reads tags_ under the data lock alone, which is enough because tags_ changes only with both
// locks held. Example: tags with 500 and 120 ms remaining give 120, and any due tag makes the
// answer 0.
std::int32_t TProtocolDriver::GetMultipleValues(TArrayOfScanUpdateRec& multiValues) {
    std::int32_t result = 0;
    bool due = false;
    bool first = true;
    {
        TDataEntry entry(locks_);
        if (closing_.load()) {
            return 0;
        }
        TCommPortDriver* const port = port_.load();
        if (port == nullptr || !port->CanPerformIO()) {
            return NothingDue; // binding or opening a port wakes the thread
        }
        // Chooses whether a tag's due time is measured from its last value or from its last scan.
        const bool byValueTime = ReadSomethingAlways();
        for (TComponent* tag : tags_) {
            auto* scanable = dynamic_cast<IScanableTagInterface*>(tag);
            if (scanable == nullptr || !scanable->IsScanValid()) {
                continue;
            }
            const std::int64_t remaining = byValueTime ? scanable->RemainingMsByValueTime()
                                                       : scanable->RemainingMsByScanTime();
            if (remaining > 0) {
                // A wait that does not fit in 32 bits throws rather than being cut short.
                if (remaining > std::numeric_limits<std::int32_t>::max()) {
                    throw std::out_of_range("The time until a tag is due is out of range");
                }
                const auto ms = static_cast<std::int32_t>(remaining);
                result = first ? ms : std::min(result, ms);
                first = false;
            } else {
                due = true;
                TTagRec tagRec;
                scanable->FillTagRec(tagRec, 0, 0);
                TScanReadRec cached;
                // A negative Size gives an empty buffer.
                cached.Values.resize(static_cast<std::size_t>(std::max(tagRec.Size, 0)));
                FetchCachedValues(tagRec, cached);
                multiValues.push_back(TScanUpdateRec{tagRec.CallBack, cached.ValuesTimestamp,
                                                     cached.QueryResult, std::move(cached.Values)});
            }
        }
    }
    if (due) {
        return 0;
    }
    return first ? NothingDue : result;
}

// The base has no address text and leaves the string empty.
void TProtocolDriver::TagAddressText(TComponent* /*tag*/, std::int32_t /*kind*/,
                                     std::string& text) {
    text.clear();
}

void TProtocolDriver::RunTagBuilder() {
    throw Exception("This protocol driver do not have a Tag Builder tool defined.");
}

bool TProtocolDriver::TagBuilderAvailable() {
    return false;
}

TPortEventSet TProtocolDriver::WantedPortEvents() const {
    return {};
}

TNotifyEvent TProtocolDriver::OpenedNoticeHandler() const {
    // The const_cast is needed because the handlers are bound as non-const members; they take both
    // locks.
    return TNotifyEvent::Bind<&TProtocolDriver::OpenedHandler>(const_cast<TProtocolDriver*>(this));
}

TNotifyEvent TProtocolDriver::ClosedNoticeHandler() const {
    return TNotifyEvent::Bind<&TProtocolDriver::ClosedHandler>(const_cast<TProtocolDriver*>(this));
}

TNotifyEvent TProtocolDriver::DisconnectedNoticeHandler() const {
    return TNotifyEvent::Bind<&TProtocolDriver::DisconnectedHandler>(
        const_cast<TProtocolDriver*>(this));
}

void TProtocolDriver::OpenedHandler(TObject* sender) {
    TFullEntry entry(locks_);
    PortOpenedNotice(sender);
}

void TProtocolDriver::ClosedHandler(TObject* sender) {
    TFullEntry entry(locks_);
    PortClosedNotice(sender);
}

void TProtocolDriver::DisconnectedHandler(TObject* sender) {
    TFullEntry entry(locks_);
    PortDisconnectedNotice(sender);
}

void TProtocolDriver::PortOpenedNotice(TObject* /*sender*/) {}

void TProtocolDriver::PortClosedNotice(TObject* /*sender*/) {}

void TProtocolDriver::PortDisconnectedNotice(TObject* /*sender*/) {}

// A notice about another driver's port is ignored.
void TProtocolDriver::PortRemovedNotice(TCommPortDriver* port) {
    if (port != nullptr && port == port_.load()) {
        SetCommunicationPort(nullptr);
    }
}

void TProtocolDriver::PacketDoneCallback(TIOPacket& packet) {
    if (packet.UserPointer != nullptr) {
        *static_cast<TIOPacket*>(packet.UserPointer) = packet;
    }
}

// Pending deliveries to a removed component are dropped through its tickets.
void TProtocolDriver::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove) {
        targets_.TargetGone(component);
    }
}

} // namespace korvinta
