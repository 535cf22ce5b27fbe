/*
 * TTestTag is a component that implements the scanable and driver-bound tag interfaces. Every
 * callback it receives is appended, together with a main-thread flag, to a shared TReceivedLog.
 * Tests set its remaining times and scan validity directly. SetDriver, ForgetDriver and
 * Notification keep driver_ in step with registration and with the driver's destruction.
 */
#pragma once

#include "drivers/ProtocolDriver.h"
#include "drivers/ScanableTag.h"
#include "platform/Thread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace korvinta {

// One result as a tag received it.
struct TReceived {
    TArrayOfDouble Values;
    TTagCommand Command = tcInternalUpdate;
    TProtocolIOResult Result = ioNone;
    std::int32_t OffSet = 0;
    // Captured with IsMainThread at the moment the callback runs.
    bool OnMainThread = false;
};

// What a tag received; outlives the tag, so a test can show that nothing reached a destroyed one.
class TReceivedLog {
public:
    // Every access takes the mutex, because callbacks add entries from any thread.
    void Add(TReceived received) {
        std::lock_guard lock(lock_);
        list_.push_back(std::move(received));
    }
    // Returns a copy, so a test can inspect a snapshot while threads keep adding.
    std::vector<TReceived> List() const {
        std::lock_guard lock(lock_);
        return list_;
    }
    std::size_t Count(TTagCommand command) const {
        std::lock_guard lock(lock_);
        std::size_t n = 0;
        for (const TReceived& received : list_) {
            n += received.Command == command ? 1 : 0;
        }
        return n;
    }

private:
    mutable std::mutex lock_;
    std::vector<TReceived> list_;
};

// A tag as a driver sees it: scanable, bound to a driver (registered when AutoRead), due when
// the test says so, keeping a free notification with its driver as real tags do.
class TTestTag : public TComponent, public IScanableTagInterface, public IDriverBoundTag {
public:
    explicit TTestTag(std::int32_t address = 0, std::int32_t size = 1)
        : TComponent(nullptr), address_(address), size_(size) {}
    ~TTestTag() override { ForgetDriver(); }

    // Forgets any previous driver first, unregistering when it had registered. FreeNotification
    // lets the driver's destruction reach Notification, and the tag registers only when autoRead
    // is set.
    void SetDriver(TProtocolDriver* driver, bool autoRead) {
        ForgetDriver();
        autoRead_ = autoRead;
        driver_ = driver;
        if (driver_ != nullptr) {
            FreeNotification(driver_);
            if (autoRead_) {
                driver_->RegisterTag(this);
            }
        }
    }
    TProtocolDriver* Driver() const { return driver_; }

    // Count 0 makes FillTagRec use the tag's own size, and the offset goes into both OffSet and
    // TagOffSet.
    TTagRec Record(std::int32_t tagOffSet = 0) {
        TTagRec rec;
        FillTagRec(rec, 0, tagOffSet);
        return rec;
    }

    // Held by shared_ptr, so a test can keep the log after the tag is destroyed.
    std::shared_ptr<TReceivedLog> Log = std::make_shared<TReceivedLog>();
    // Both remainders default to 1000 ms, so a tag is not due until a test lowers them.
    std::atomic<std::int64_t> RemainingByValue{1000};
    std::atomic<std::int64_t> RemainingByScan{1000};
    std::atomic<int> Forgotten{0};
    // Runs inside the callback when set.
    std::function<void()> OnResult;

    std::int64_t RemainingMsByValueTime() override { return RemainingByValue; }
    std::int64_t RemainingMsByScanTime() override { return RemainingByScan; }
    bool IsScanValid() override { return scanValid_; }
    bool OwnsCallback(const TTagCommandCallBack& callback) override {
        return callback.Object() == this;
    }
    void SetScanValid(bool value) override { scanValid_ = value; }
    void FillTagRec(TTagRec& rec, std::int32_t count, std::int32_t offset) override {
        rec = TTagRec{};
        rec.Station = 1;
        rec.Address = address_;
        // A count of 0 means the tag's own size; any other count is used as given.
        rec.Size = count == 0 ? size_ : count;
        rec.OffSet = offset;
        rec.TagOffSet = offset;
        rec.AddressText = "test tag";
        rec.CallBack = TTagCommandCallBack::Bind<&TTestTag::TagCommandCallBack>(this);
    }

    // Counts every call, including those from SetDriver and the destructor. It unregisters only
    // when it registered through autoRead.
    void ForgetDriver() override {
        ++Forgotten;
        if (driver_ != nullptr && autoRead_) {
            driver_->UnregisterTag(this);
        }
        driver_ = nullptr;
    }

protected:
    // When the bound driver is removed, only the pointer is cleared, without calling back into the
    // dying driver.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == opRemove && component == driver_) {
            driver_ = nullptr;
        }
    }

private:
    void TagCommandCallBack(const TArrayOfDouble& values, TDateTime /*stamp*/, TTagCommand command,
                            TProtocolIOResult result, std::int32_t offSet) {
        // The entry is logged before OnResult runs, so a throwing OnResult still leaves its result
        // in the log.
        Log->Add({values, command, result, offSet, IsMainThread()});
        if (OnResult) {
            OnResult();
        }
    }

    std::int32_t address_;
    std::int32_t size_;
    std::atomic<bool> scanValid_{false};
    bool autoRead_ = false;
    TProtocolDriver* driver_ = nullptr;
};

} // namespace korvinta
