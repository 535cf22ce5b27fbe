#pragma once

#include "drivers/ProtocolTypes.h"
#include "platform/Component.h"
#include "platform/Delegate.h"
#include "tags/TagNotificationList.h"

#include <cstdint>
#include <string>

namespace korvinta {

// Scan period in milliseconds.
using TRefreshTime = std::uint32_t;

// Value-change event delivered on the main thread: the tag and a copy of its value(s).
using TASyncValueChangeNotify = TMethod<void(TObject* sender, const TArrayOfDouble& value)>;

// Base of all tags: a named device value with its address, read/write statistics, result events
// and subscription lists. The address properties are set through the PLC tag, which keeps its
// driver registration in step with them.
//
// A tag is not locked: it is used by the thread that delivers its results. Release it through
// TFree (its owner or TOwned), so that its queued main-thread calls are cancelled before any of
// its parts is destroyed.
class TTag : public TComponent {
public:
    explicit TTag(TComponent* owner);
    ~TTag() override;

    void BeforeDestruction() override;

    bool AutoRead() const { return autoRead_; }
    bool AutoWrite() const { return autoWrite_; }

    std::uint32_t CommReadErrors() const { return commReadErrors_; }
    std::uint32_t CommReadsOK() const { return commReadsOK_; }
    std::uint32_t CommWriteErrors() const { return commWriteErrors_; }
    std::uint32_t CommWritesOk() const { return commWritesOk_; }

    std::uint32_t PLCRack() const { return plcRack_; }
    std::uint32_t PLCSlot() const { return plcSlot_; }
    std::uint32_t PLCStation() const { return plcStation_; }
    std::uint32_t MemFile_DB() const { return memFile_DB_; }
    std::uint32_t MemAddress() const { return memAddress_; }
    std::uint32_t MemSubElement() const { return memSubElement_; }
    std::uint32_t Size() const { return size_; }
    const std::string& LongAddress() const { return longAddress_; }
    std::uint32_t MemReadFunction() const { return memReadFunction_; }
    std::uint32_t MemWriteFunction() const { return memWriteFunction_; }
    std::uint32_t Retries() const { return retries_; }
    TRefreshTime RefreshTime() const { return refreshTime_; }
    TRefreshTime UpdateTime() const { return refreshTime_; }

    const TNotifyEvent& OnCommReadOK() const { return onCommReadOK_; }
    void SetOnCommReadOK(const TNotifyEvent& handler) { onCommReadOK_ = handler; }
    const TNotifyEvent& OnCommReadError() const { return onCommReadError_; }
    void SetOnCommReadError(const TNotifyEvent& handler) { onCommReadError_ = handler; }
    const TNotifyEvent& OnCommWriteOK() const { return onCommWriteOK_; }
    void SetOnCommWriteOK(const TNotifyEvent& handler) { onCommWriteOK_ = handler; }
    const TNotifyEvent& OnCommWriteError() const { return onCommWriteError_; }
    void SetOnCommWriteError(const TNotifyEvent& handler) { onCommWriteError_ = handler; }
    const TNotifyEvent& OnValueChangeFirst() const { return onValueChangeFirst_; }
    void SetOnValueChangeFirst(const TNotifyEvent& handler) { onValueChangeFirst_ = handler; }
    const TNotifyEvent& OnValueChangeLast() const { return onValueChangeLast_; }
    void SetOnValueChangeLast(const TNotifyEvent& handler) { onValueChangeLast_ = handler; }
    const TNotifyEvent& OnValueChange() const { return onValueChangeLast_; }
    void SetOnValueChange(const TNotifyEvent& handler) { onValueChangeLast_ = handler; }
    const TASyncValueChangeNotify& OnAsyncValueChange() const { return onAsyncValueChange_; }
    void SetOnAsyncValueChange(const TASyncValueChangeNotify& handler) {
        onAsyncValueChange_ = handler;
    }
    const TNotifyEvent& OnUpdate() const { return onUpdate_; }
    void SetOnUpdate(const TNotifyEvent& handler) { onUpdate_ = handler; }

    const std::string& TagGUID() const { return tagGUID_; }
    // Taken only while the tag is being read from a stream; at run time the identity stays.
    void SetTagGUID(const std::string& value);

    // Each adds the handler to its list unless the same object and code are already there.
    void SubscribeReadOK(const TNotifyEvent& handler) { readOKHandlers_.Add(handler); }
    void SubscribeReadFault(const TNotifyEvent& handler) { readFaultHandlers_.Add(handler); }
    void SubscribeWriteOK(const TNotifyEvent& handler) { writeOKHandlers_.Add(handler); }
    void SubscribeWriteFault(const TNotifyEvent& handler) { writeFaultHandlers_.Add(handler); }
    void SubscribeChange(const TNotifyEvent& handler) { changeHandlers_.Add(handler); }
    void SubscribeRemoval(const TNotifyEvent& handler) { removalHandlers_.Add(handler); }
    // Removes every handler of `object` from all six lists.
    void UnsubscribeObject(const void* object);

protected:
    // Add n to a counter and, when n is not 0, raise the matching notification. Passing the
    // largest 32-bit unsigned value is an overflow error.
    void CountReadOK(std::uint32_t n);
    void CountReadFault(std::uint32_t n);
    void CountWriteOK(std::uint32_t n);
    void CountWriteFault(std::uint32_t n);

    // The four result notifications: the subscribers in order, then the event.
    void NotifyReadOK();
    void NotifyReadFault();
    void NotifyWriteOK();
    void NotifyWriteFault();

    // OnValueChangeFirst, the change subscribers, OnValueChangeLast; then, with
    // OnAsyncValueChange set, a snapshot is queued for the main thread.
    void RaiseChange();
    void RaiseUpdate();

    // Runs on the main thread with the snapshot taken when the change was raised.
    virtual void DeliverChangeOnMainThread(const TArrayOfDouble& snapshot);
    virtual void AsyncValueChange(const TArrayOfDouble& snapshot);
    virtual TArrayOfDouble TakeChangeSnapshot();

    void NewTagGUID();

    bool autoRead_ = false;
    bool autoWrite_ = false;
    std::uint32_t commReadErrors_ = 0;
    std::uint32_t commReadsOK_ = 0;
    std::uint32_t commWriteErrors_ = 0;
    std::uint32_t commWritesOk_ = 0;
    std::uint32_t plcRack_ = 0;
    std::uint32_t plcSlot_ = 0;
    std::uint32_t plcStation_ = 0;
    std::uint32_t memFile_DB_ = 0;
    std::uint32_t memAddress_ = 0;
    std::uint32_t memSubElement_ = 0;
    std::uint32_t size_ = 1;
    std::string longAddress_;
    std::uint32_t memReadFunction_ = 0;
    std::uint32_t memWriteFunction_ = 0;
    std::uint32_t retries_ = 0;
    TRefreshTime refreshTime_ = 1000;
    // The next result counts as a value change.
    bool firstChange_ = true;

private:
    // Cancels queued deliveries, tells the removal subscribers, empties the lists; once.
    void Release();

    TTagNotificationList readOKHandlers_;
    TTagNotificationList readFaultHandlers_;
    TTagNotificationList writeOKHandlers_;
    TTagNotificationList writeFaultHandlers_;
    TTagNotificationList changeHandlers_;
    TTagNotificationList removalHandlers_;

    TNotifyEvent onCommReadOK_;
    TNotifyEvent onCommReadError_;
    TNotifyEvent onCommWriteOK_;
    TNotifyEvent onCommWriteError_;
    TNotifyEvent onValueChangeFirst_;
    TNotifyEvent onValueChangeLast_;
    TASyncValueChangeNotify onAsyncValueChange_;
    TNotifyEvent onUpdate_;

    std::string tagGUID_;
    bool released_ = false;
};

} // namespace korvinta
