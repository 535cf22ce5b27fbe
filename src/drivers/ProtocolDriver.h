#pragma once

#include "drivers/DeliveryTargets.h"
#include "drivers/DriverLocks.h"
#include "drivers/IOFailure.h"
#include "drivers/ProtocolTypes.h"
#include "platform/Component.h"
#include "platform/CriticalSection.h"
#include "platform/Object.h"
#include "ports/CommTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace korvinta {

class TScanThread;
class TScanUpdate;

// The abstract base of every protocol driver. It keeps the tags registered for background
// scanning, runs synchronous reads and writes on the caller's thread, queues asynchronous ones
// for its scan thread and update thread, and binds to one communication port. A concrete driver
// supplies the protocol (ScanStep, FetchCachedValues, DeviceWrite, DeviceRead, ProtocolItemBits).
//
// Tags sit above drivers: the driver sees a tag as a TComponent* and reaches it through
// IScanableTagInterface and IDriverBoundTag (drivers/ScanableTag.h) by dynamic_cast.
//
// Lifetime: create a driver with korvinta::Create<T>(owner) and release it through TFree
// (TOwned<T>, or its owner). The threads start in AfterConstruction, after the most derived
// constructor, and stop in BeforeDestruction, before the first destructor, so the scan thread
// never calls a virtual of a half-built or half-destroyed driver. BeforeDestruction also releases
// the registered tags (the concrete DetachTagEntry still runs) and the port. Destroy a driver on
// the main thread, and not from inside one of its own deliveries to a tag: stopping waits for the
// threads while serving their deliveries there.
//
// A tag that queues requests (ScanRead, ScanWrite) keeps a free notification with its driver
// (TComponent::FreeNotification); results still on their way when it is destroyed are dropped.
class TProtocolDriver : public TComponent, public IPortDriverEventNotification {
public:
    explicit TProtocolDriver(TComponent* owner);
    ~TProtocolDriver() override;

    void AfterConstruction() override;
    void BeforeDestruction() override;

    TCommPortDriver* CommunicationPort() const { return port_.load(); }
    void SetCommunicationPort(TCommPortDriver* newPort);
    std::uint32_t DriverID() const { return driverID_; }
    bool ReadOnly() const { return readOnly_.load() != 0; }
    void SetReadOnly(bool value) { readOnly_.exchange(value ? 1 : 0); }
    bool ReadSomethingAlways() const { return readSomethingAlways_.load(); }
    void SetReadSomethingAlways(bool value) { readSomethingAlways_.store(value); }
    // Average milliseconds the main thread needed to deliver a batch of scan results; 0 before.
    double AvgTagUpdateTime() const { return avgTagUpdateTime_.load(); }

    // Registers a tag for background scanning; it must support IScanableTagInterface.
    void RegisterTag(TComponent* tagObj);
    void UnregisterTag(TComponent* tagObj);
    std::int32_t TagCount() const;
    TComponent* Tags(std::int32_t index) const;
    bool HasTag(const TObject* tagObj) const;

    // Queue an asynchronous read or write; the result reaches the record's callback on the main
    // thread. Return the request number, or 0 when nothing was queued.
    std::uint32_t ScanRead(const TTagRec& tagRec);
    std::uint32_t ScanWrite(const TTagRec& tagRec, const TArrayOfDouble& values);
    // Read or write now, on the calling thread; the result goes to the record's callback.
    void Read(const TTagRec& tagRec);
    void Write(const TTagRec& tagRec, const TArrayOfDouble& values);

    // For a port's before/after-command callbacks, so the data lock is free during the IO:
    // ExecuteIOCommand(..., TNotifyEvent::Bind<&TProtocolDriver::LeaveDataLock>(this),
    //                       TNotifyEvent::Bind<&TProtocolDriver::EnterDataLock>(this)).
    void EnterDataLock(TObject* sender);
    void LeaveDataLock(TObject* sender);

    // Bits of one protocol item for the tag's write function (isWrite) or read function, and the
    // item's type. Tags ask it to size their buffers.
    virtual std::uint8_t ProtocolItemBits(TComponent* tag, bool isWrite,
                                          TTagType& protocolTagType) = 0;
    // Design-time helpers.
    virtual void TagAddressText(TComponent* tag, std::int32_t kind, std::string& text);
    virtual void RunTagBuilder();
    virtual bool TagBuilderAvailable();

    // What the port tells the driver. The base wants no events; each handler the port runs takes
    // the driver fully and then calls the notice of the same name.
    TPortEventSet WantedPortEvents() const override;
    TNotifyEvent OpenedNoticeHandler() const override;
    TNotifyEvent ClosedNoticeHandler() const override;
    TNotifyEvent DisconnectedNoticeHandler() const override;
    void PortOpenedNotice(TObject* sender) override;
    void PortClosedNotice(TObject* sender) override;
    void PortDisconnectedNotice(TObject* sender) override;
    // The port is going away: unbind it if it is ours.
    void PortRemovedNotice(TCommPortDriver* port) override;
    // The port opened or closed: the threads look at it again.
    void PortActiveChanged(TCommPortDriver* port) override;

    // Completion of a queued port command: copies the finished packet into the packet that
    // UserPointer points to, if any.
    virtual void PacketDoneCallback(TIOPacket& packet);

    // Why the last Read or Write failed; fcNone after one that succeeded. Any thread.
    TIOFailure LastFailure() const;

protected:
    // Called by DeviceRead and DeviceWrite of a Read or Write with what their exchange showed;
    // a failed result without a recorded cause counts as the driver's own error.
    void RecordFailure(TIOFailure failure);

    // Called with both locks held. The base records the tag and sets its scan-valid flag.
    virtual void AttachTagEntry(TComponent* tagObj, bool tagValid);
    // Called with both locks held. The base forgets the tag and clears its scan-valid flag.
    virtual void DetachTagEntry(TComponent* tagObj);

    // Scan thread, both locks held: read whatever is due; NeedSleep > 0 sleeps that many ms,
    // < 0 yields.
    virtual void ScanStep(TObject* sender, std::int32_t& needSleep) = 0;
    // Update thread, data lock held: the cached values of a tag record.
    virtual void FetchCachedValues(const TTagRec& tagRec, TScanReadRec& values) = 0;
    // Both locks held; sync is true for Read/Write and false for the scan thread. The base calls
    // the tag's callback with the result; these never do.
    virtual TProtocolIOResult DeviceWrite(const TTagRec& tagRec, const TArrayOfDouble& values,
                                          bool sync) = 0;
    virtual TProtocolIOResult DeviceRead(const TTagRec& tagRec, TArrayOfDouble& values,
                                         bool sync) = 0;

    // The procedures the driver installs in its threads.
    void LockedScanStep(TObject* sender, std::int32_t& needSleep);
    TProtocolIOResult LockedScanWrite(const TTagRec& tagRec, const TArrayOfDouble& values);
    void LockedFetchValues(const TTagRec& tagRec, TScanReadRec& values);
    // Collects the due registered tags' cached values; returns how long the update thread may
    // sleep: 0 when something was due, NothingDue without a usable port or a scanned tag.
    std::int32_t GetMultipleValues(TArrayOfScanUpdateRec& multiValues);
    void SetAvgTagUpdateTime(double value) { avgTagUpdateTime_.store(value); }

    void Notification(TComponent* component, TOperation operation) override;

    // The numbers of the last ScanRead and ScanWrite (the next ones continue from here).
    void SetRequestCounters(std::uint32_t lastRead, std::uint32_t lastWrite);

private:
    static std::uint32_t NextDriverID();
    // Before a Read or Write: nothing recorded yet.
    void ClearFailure();
    // After it: a failed result keeps its recorded cause or becomes the driver's own error.
    void SettleFailure(TProtocolIOResult result);
    void OpenedHandler(TObject* sender);
    void ClosedHandler(TObject* sender);
    void DisconnectedHandler(TObject* sender);
    // From here on nothing new is queued.
    void CloseRequests();
    // Stops the threads, then releases the tags and the port; once.
    void Release();
    void StopThreads();
    void ReleaseTags();
    // The registered tags or the port changed: the sleeping threads look again.
    void WakeThreads();
    // Whether the scan thread has anything to scan: a registered tag.
    bool HasScanWork();
    // While being loaded or destroyed nothing is queued.
    bool RequestsRefused() const { return closing_.load() || InState(csReading); }

    std::vector<TComponent*> tags_; // changed with both locks and tagsLock_ held
    mutable std::mutex tagsLock_;   // lets HasTag, TagCount and Tags read without the locks
    std::atomic<int> readOnly_{0};
    std::atomic<double> avgTagUpdateTime_{0.0};
    TOwned<TScanThread> scanThread_;
    TOwned<TScanUpdate> updateThread_;
    std::mutex threadsLock_; // WakeThreads against StopThreads
    mutable std::mutex failureLock_;
    TIOFailure lastFailure_;
    std::atomic<bool> readSomethingAlways_{false};
    const std::uint32_t driverID_;
    std::atomic<TCommPortDriver*> port_{nullptr};
    std::uint32_t readRequests_ = 0;
    std::uint32_t writeRequests_ = 0;
    TDriverLocks locks_;
    TCriticalSection requestLock_;
    TDeliveryTargets targets_;
    std::atomic<bool> closing_{false};
    bool released_ = false;
};

} // namespace korvinta
