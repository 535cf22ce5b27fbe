#pragma once

#include "drivers/ProtocolDriver.h"

#include <deque>
#include <mutex>
#include <vector>

namespace korvinta {

// A protocol driver with a scripted device: reads answer from a script, writes are recorded and
// answered with a set result. Its protocol items are 16-bit registers (pttWord) or bits
// (pttDefault). Safe to use from the driver's threads and the test at once.
class TTestDriver : public TProtocolDriver {
public:
    struct TWriteCall {
        TTagRec Rec;
        TArrayOfDouble Values;
        bool Sync = false;
    };

    TTestDriver(TComponent* owner, std::uint8_t itemBits)
        : TProtocolDriver(owner), itemBits_(itemBits) {}

    // The next DeviceRead answers this; with the script empty a read times out with no values.
    void ScriptRead(TProtocolIOResult result, TArrayOfDouble values) {
        std::lock_guard lock(mutex_);
        reads_.push_back({result, std::move(values)});
    }
    void SetWriteResult(TProtocolIOResult result) {
        std::lock_guard lock(mutex_);
        writeResult_ = result;
    }
    // What FetchCachedValues reports (background reads).
    void SetCached(TProtocolIOResult result, TArrayOfDouble values, TDateTime timestamp) {
        std::lock_guard lock(mutex_);
        cachedResult_ = result;
        cached_ = std::move(values);
        cachedTime_ = timestamp;
    }
    // Tags attached from now on are scanned by the update thread.
    void SetScanAttachedTags(bool value) {
        std::lock_guard lock(mutex_);
        scanAttached_ = value;
    }

    std::vector<TWriteCall> Writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    std::vector<TTagRec> ReadRecs() const {
        std::lock_guard lock(mutex_);
        return readRecs_;
    }
    int ItemBitsQueries() const {
        std::lock_guard lock(mutex_);
        return itemBitsQueries_;
    }
    bool LastQueryWasForWrite() const {
        std::lock_guard lock(mutex_);
        return lastQueryForWrite_;
    }

    std::uint8_t ProtocolItemBits(TComponent* /*tag*/, bool isWrite,
                                  TTagType& protocolTagType) override {
        std::lock_guard lock(mutex_);
        ++itemBitsQueries_;
        lastQueryForWrite_ = isWrite;
        protocolTagType = itemBits_ == 1 ? pttDefault : pttWord;
        return itemBits_;
    }

protected:
    void AttachTagEntry(TComponent* tagObj, bool tagValid) override {
        bool scan = false;
        {
            std::lock_guard lock(mutex_);
            scan = scanAttached_;
        }
        TProtocolDriver::AttachTagEntry(tagObj, tagValid || scan);
    }

    void ScanStep(TObject* /*sender*/, std::int32_t& needSleep) override { needSleep = 20; }

    void FetchCachedValues(const TTagRec& /*tagRec*/, TScanReadRec& values) override {
        std::lock_guard lock(mutex_);
        values.Values = cached_;
        values.ValuesTimestamp = cachedTime_;
        values.QueryResult = cachedResult_;
    }

    TProtocolIOResult DeviceWrite(const TTagRec& tagRec, const TArrayOfDouble& values,
                                  bool sync) override {
        std::lock_guard lock(mutex_);
        writes_.push_back({tagRec, values, sync});
        return writeResult_;
    }

    TProtocolIOResult DeviceRead(const TTagRec& tagRec, TArrayOfDouble& values,
                                 bool /*sync*/) override {
        std::lock_guard lock(mutex_);
        readRecs_.push_back(tagRec);
        if (reads_.empty()) {
            return ioTimeOut;
        }
        const TScriptedRead next = reads_.front();
        reads_.pop_front();
        values = next.Values;
        return next.Result;
    }

private:
    struct TScriptedRead {
        TProtocolIOResult Result;
        TArrayOfDouble Values;
    };

    const std::uint8_t itemBits_;
    mutable std::mutex mutex_;
    std::deque<TScriptedRead> reads_;
    std::vector<TWriteCall> writes_;
    std::vector<TTagRec> readRecs_;
    TProtocolIOResult writeResult_ = ioOk;
    TProtocolIOResult cachedResult_ = ioOk;
    TArrayOfDouble cached_;
    TDateTime cachedTime_ = 0;
    bool scanAttached_ = false;
    int itemBitsQueries_ = 0;
    bool lastQueryForWrite_ = false;
};

} // namespace korvinta
