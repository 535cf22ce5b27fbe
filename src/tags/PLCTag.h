#pragma once

#include "drivers/ProtocolTypes.h"
#include "drivers/ScanableTag.h"
#include "platform/DateTime.h"
#include "tags/Tag.h"
#include "tags/TagGUIDRenewal.h"
#include "tags/TagValueConversion.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace korvinta {

class TProtocolDriver;
class TTagMananger;

// A tag bound to a protocol driver: its address properties, its registration for background
// scanning (while AutoRead is on), the tag record it describes itself with, the raw buffer of
// protocol items, the swap options and the result of each kind of operation.
//
// Changing an address of a registered tag unregisters and re-registers it, so the driver always
// sees the current address. The driver is watched: when it is destroyed the tag is left without
// one. The values that the driver's threads read (time stamps, the scan-valid flag, the item
// widths) are atomic; everything else belongs to the thread that uses the tag.
class TPLCTag : public TTag,
                public IScanableTagInterface,
                public IDriverBoundTag,
                public ITagGUIDRenewal {
public:
    explicit TPLCTag(TComponent* owner);
    ~TPLCTag() override;

    void BeforeDestruction() override;
    // Takes the driver named while loading and joins the process-wide tag manager.
    void Loaded() override;

    void SetAutoRead(bool value);
    void SetAutoWrite(bool value) { autoWrite_ = value; }
    void SetPLCRack(std::uint32_t value);
    void SetPLCSlot(std::uint32_t value);
    void SetPLCStation(std::uint32_t value);
    void SetMemFile_DB(std::uint32_t value);
    void SetMemAddress(std::uint32_t value);
    void SetMemSubElement(std::uint32_t value);
    void SetMemReadFunction(std::uint32_t value);
    void SetMemWriteFunction(std::uint32_t value);
    void SetLongAddress(const std::string& value);
    void SetRetries(std::uint32_t value) { retries_ = value; }
    void SetRefreshTime(TRefreshTime value);
    void SetUpdateTime(TRefreshTime value) { SetRefreshTime(value); }

    TProtocolDriver* ProtocolDriver() const { return driver_; }
    void SetProtocolDriver(TProtocolDriver* driver);

    bool SyncWrites() const { return syncWrites_; }
    void SetSyncWrites(bool value) { syncWrites_ = value; }
    TTagType TagType() const { return tagType_; }
    void SetTagType(TTagType value);
    bool SwapBytes() const { return swapBytes_; }
    void SetSwapBytes(bool value);
    bool SwapWords() const { return swapWords_; }
    void SetSwapWords(bool value);
    bool SwapDWords() const { return swapDWords_; }
    void SetSwapDWords(bool value);

    // A value was set and not yet confirmed by the device.
    bool Modified() const { return modified_; }
    TDateTime ValueTimestamp() const { return valueTimestamp_.load(); }
    TProtocolIOResult LastSyncReadStatus() const { return lastSyncReadStatus_; }
    TProtocolIOResult LastSyncWriteStatus() const { return lastSyncWriteStatus_; }
    TProtocolIOResult LastASyncReadStatus() const { return lastASyncReadStatus_; }
    TProtocolIOResult LastASyncWriteStatus() const { return lastASyncWriteStatus_; }

    // Bits and type of one protocol item as the driver reports them (1 bit without a driver),
    // and bits of one tag value.
    std::uint8_t ProtocolItemBits() const { return protocolItemBits_.load(); }
    TTagType ProtocolItemType() const { return protocolItemType_.load(); }
    std::uint8_t TagValueBits() const { return tagValueBits_.load(); }
    // Protocol items of the tag's area (the raw buffer's length).
    std::uint32_t TagSizeOnProtocol() const { return static_cast<std::uint32_t>(raw_.size()); }
    // Mean milliseconds between successive good background reads; -1.0 before there are two.
    double AvgUpdateRate() const;

    std::int64_t RemainingMsByValueTime() override;
    std::int64_t RemainingMsByScanTime() override;
    bool IsScanValid() override { return scanValid_.load(); }
    bool OwnsCallback(const TTagCommandCallBack& callback) override;
    void SetScanValid(bool value) override { scanValid_.store(value); }
    // Count and offset are in tag values; count 0 means the whole area. An address or size that
    // does not fit 32-bit signed is a range error.
    void FillTagRec(TTagRec& rec, std::int32_t count, std::int32_t offset) override;

    // Leaves the driver (unregistering when AutoRead is on); the driver calls it when it goes.
    void ForgetDriver() override;
    void RebuildTagGUID() override { NewTagGUID(); }

    // Queued read and write, synchronous read and write, of count values from offset.
    virtual void ScanRead() {}
    virtual void ScanWrite(const TArrayOfDouble& values, std::int32_t count,
                           std::int32_t offset) = 0;
    virtual void Read() = 0;
    virtual void Write(const TArrayOfDouble& values, std::int32_t count, std::int32_t offset) = 0;

    // Where every result reaches the tag. The base part keeps the statistics and copies good
    // values into the raw buffer.
    virtual void TagCommandCallBack(const TArrayOfDouble& values, TDateTime valuesTimeStamp,
                                    TTagCommand tagCommand, TProtocolIOResult lastResult,
                                    std::int32_t offSet);

protected:
    void Notification(TComponent* component, TOperation operation) override;

    // Asks the driver for the protocol item size of the read function and resizes the buffer.
    void RefreshItemSizes();
    // Tag value bits from TagType, and the raw buffer sized for Size values.
    virtual void ResizeRawBuffer();
    // Re-delivers the raw buffer to the tag itself.
    virtual void DoInternalUpdate();
    virtual TArrayOfDouble RawToTagValues(const TArrayOfDouble& raw, std::int64_t offset) const;
    virtual TArrayOfDouble TagToRawValues(const TArrayOfDouble& values, std::int64_t offset) const;

    // The record of the whole area (count 0, offset 0).
    TTagRec WholeAreaRec();
    TTagCommandCallBack OwnCallBack();
    bool Loading() const { return InState(csLoading) || InState(csReading); }
    void SetValueTimestamp(TDateTime value) { valueTimestamp_.store(value); }

    bool modified_ = false;
    TProtocolIOResult lastSyncReadStatus_ = ioNone;
    TProtocolIOResult lastSyncWriteStatus_ = ioNone;
    TProtocolIOResult lastASyncReadStatus_ = ioNone;
    TProtocolIOResult lastASyncWriteStatus_ = ioNone;

private:
    void RegisterWithDriver();
    void UnregisterFromDriver();
    void LeaveDriverAndManager();
    TTagValueLayout ValueLayout() const;
    // Rack, slot, station and file: the sizes are asked after registering again.
    void SetStationAddress(std::uint32_t& field, std::uint32_t value);
    // Address, sub-element, functions: the sizes are asked before registering again.
    void SetMemoryAddress(std::uint32_t& field, std::uint32_t value);

    TArrayOfDouble raw_{0.0};
    std::int64_t intervalSum_ = 0;
    std::int64_t intervalCount_ = 0;
    bool firstGoodResult_ = true;
    TProtocolDriver* deferredDriver_ = nullptr;
    std::atomic<bool> scanValid_{false};
    TTagMananger* tagManager_;
    bool syncWrites_ = false;
    TProtocolDriver* driver_ = nullptr;
    std::atomic<TDateTime> lastScanTime_{0};
    std::atomic<TDateTime> valueTimestamp_;
    std::atomic<TTagType> protocolItemType_{pttDefault};
    TTagType tagType_ = pttDefault;
    bool swapDWords_ = false;
    bool swapWords_ = false;
    bool swapBytes_ = false;
    std::atomic<std::uint8_t> protocolItemBits_{1};
    std::atomic<std::uint8_t> tagValueBits_{1};
};

} // namespace korvinta
