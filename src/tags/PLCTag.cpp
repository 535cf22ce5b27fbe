/*
 * Implements the driver-bound tag. The property setters keep the driver's scan registration in
 * step with the address, and the driver pointer is watched through component notifications.
 * Results from the driver arrive in TagCommandCallBack, which keeps interval statistics and copies
 * good values into the raw buffer. The raw buffer is sized from the tag type, the driver's item
 * width and Size, and FillTagRec turns that geometry and the address into the record the driver
 * receives. While loading, the driver waits in deferredDriver_ until Loaded binds it.
 */
#include "tags/PLCTag.h"

#include "drivers/ProtocolDriver.h"
#include "tags/TagMananger.h"
#include "tags/TagValueConversion.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace korvinta {
namespace {

// Narrows to int32 and raises "Range check error" instead of wrapping: a field holding 2147483648
// throws, while 2147483647 passes.
std::int32_t ToInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw std::out_of_range("Range check error");
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

// The value time stamp starts at construction, so RemainingMsByValueTime counts from creation
// until a first value arrives.
TPLCTag::TPLCTag(TComponent* owner)
    : TTag(owner), tagManager_(&TagManager()), valueTimestamp_(Now()) {
    autoRead_ = true;
    autoWrite_ = true;
    retries_ = 1;
}

TPLCTag::~TPLCTag() {
    // After BeforeDestruction, driver_ is already null here, so only the manager's unregister
    // repeats.
    LeaveDriverAndManager();
}

void TPLCTag::BeforeDestruction() {
    Destroying();
    // The tag leaves its driver and the manager before the base class's own teardown runs.
    LeaveDriverAndManager();
    TTag::BeforeDestruction();
}

void TPLCTag::LeaveDriverAndManager() {
    // The driver goes first, which drops the scan registration only if AutoRead is on.
    ForgetDriver();
    tagManager_->UnregisterTag(this);
}

void TPLCTag::Loaded() {
    TTag::Loaded();
    // The pending driver is cleared before the call, so SetProtocolDriver sees a change to bind
    // rather than an unchanged pointer.
    TProtocolDriver* driver = deferredDriver_;
    deferredDriver_ = nullptr;
    SetProtocolDriver(driver);
    // Without a driver, SetProtocolDriver does no resize, so this is the only one that sizes the
    // buffer for the loaded Size.
    ResizeRawBuffer();
    tagManager_->RegisterTag(this);
}

void TPLCTag::RegisterWithDriver() {
    // Scan registration exists only while AutoRead is on; each setter brackets its change with
    // UnregisterFromDriver and this call, so the driver never keeps a stale address.
    if (driver_ != nullptr && autoRead_) {
        driver_->RegisterTag(this);
    }
}

void TPLCTag::UnregisterFromDriver() {
    if (driver_ != nullptr && autoRead_) {
        driver_->UnregisterTag(this);
    }
}

void TPLCTag::ForgetDriver() {
    UnregisterFromDriver();
    // The free notification stays: the driver still learns when this tag goes, so results it has
    // queued for it are dropped.
    driver_ = nullptr;
}

void TPLCTag::Notification(TComponent* component, TOperation operation) {
    TTag::Notification(component, operation);
    // Only removals matter; any other operation leaves both pointers alone.
    if (operation != opRemove) {
        return;
    }
    if (component == driver_) {
        driver_ = nullptr;
    }
    // The driver named during loading is dropped too, so Loaded never binds a destroyed driver.
    if (component == deferredDriver_) {
        deferredDriver_ = nullptr;
    }
}

void TPLCTag::SetAutoRead(bool value) {
    if (value == autoRead_) {
        return;
    }
    autoRead_ = value;
    if (driver_ == nullptr) {
        return;
    }
    // Scan time is reset to now before registering, so RemainingMsByScanTime counts a full refresh
    // period from re-enabling rather than from an old scan.
    if (value) {
        lastScanTime_.store(Now());
        driver_->RegisterTag(this);
    } else {
        driver_->UnregisterTag(this);
    }
}

// Station fields re-register before the sizes are refreshed; while loading the refresh is skipped
// because Loaded sizes the buffer once all properties are read.
void TPLCTag::SetStationAddress(std::uint32_t& field, std::uint32_t value) {
    if (value == field) {
        return;
    }
    UnregisterFromDriver();
    field = value;
    RegisterWithDriver();
    if (!Loading()) {
        RefreshItemSizes();
    }
}

// Unlike station fields, the item sizes for the new address are known before the driver registers
// the tag again.
void TPLCTag::SetMemoryAddress(std::uint32_t& field, std::uint32_t value) {
    if (value == field) {
        return;
    }
    UnregisterFromDriver();
    field = value;
    if (!Loading()) {
        RefreshItemSizes();
    }
    RegisterWithDriver();
}

void TPLCTag::SetPLCRack(std::uint32_t value) {
    SetStationAddress(plcRack_, value);
}

void TPLCTag::SetPLCSlot(std::uint32_t value) {
    SetStationAddress(plcSlot_, value);
}

void TPLCTag::SetPLCStation(std::uint32_t value) {
    SetStationAddress(plcStation_, value);
}

void TPLCTag::SetMemFile_DB(std::uint32_t value) {
    SetStationAddress(memFile_DB_, value);
}

void TPLCTag::SetMemAddress(std::uint32_t value) {
    SetMemoryAddress(memAddress_, value);
}

void TPLCTag::SetMemSubElement(std::uint32_t value) {
    SetMemoryAddress(memSubElement_, value);
}

void TPLCTag::SetMemReadFunction(std::uint32_t value) {
    SetMemoryAddress(memReadFunction_, value);
}

void TPLCTag::SetMemWriteFunction(std::uint32_t value) {
    SetMemoryAddress(memWriteFunction_, value);
}

void TPLCTag::SetLongAddress(const std::string& value) {
    if (value == longAddress_) {
        return;
    }
    UnregisterFromDriver();
    longAddress_ = value;
    if (!Loading()) {
        RefreshItemSizes();
    }
    RegisterWithDriver();
}

// Only registration is renewed: item widths and the buffer do not depend on the refresh time.
void TPLCTag::SetRefreshTime(TRefreshTime value) {
    if (value == refreshTime_) {
        return;
    }
    UnregisterFromDriver();
    refreshTime_ = value;
    RegisterWithDriver();
}

void TPLCTag::SetProtocolDriver(TProtocolDriver* driver) {
    // While loading the driver is only remembered and watched; the watch lets Notification clear
    // it if it is freed before Loaded.
    if (Loading()) {
        deferredDriver_ = driver;
        if (driver != nullptr) {
            driver->FreeNotification(this);
        }
        return;
    }
    if (driver == driver_) {
        return;
    }
    // The old driver keeps its free notification, as in ForgetDriver.
    if (driver_ != nullptr) {
        UnregisterFromDriver();
        driver_ = nullptr;
    }
    if (driver != nullptr) {
        driver_ = driver;
        driver->FreeNotification(this);
        // Sizes come from the new driver before registration, so the driver registers the tag with
        // its current item width.
        RefreshItemSizes();
        RegisterWithDriver();
    }
}

void TPLCTag::SetTagType(TTagType value) {
    if (value == tagType_) {
        return;
    }
    UnregisterFromDriver();
    tagType_ = value;
    if (!Loading()) {
        // The buffer is resized for the new type, and the current raw data is re-delivered so the
        // tag decodes it under the new type.
        ResizeRawBuffer();
        DoInternalUpdate();
    }
    RegisterWithDriver();
}

void TPLCTag::SetSwapBytes(bool value) {
    if (value != swapBytes_) {
        swapBytes_ = value;
        // Swapping changes only decoding, so no re-registration is needed.
        DoInternalUpdate();
    }
}

void TPLCTag::SetSwapWords(bool value) {
    if (value != swapWords_) {
        swapWords_ = value;
        DoInternalUpdate();
    }
}

void TPLCTag::SetSwapDWords(bool value) {
    if (value != swapDWords_) {
        swapDWords_ = value;
        DoInternalUpdate();
    }
}

double TPLCTag::AvgUpdateRate() const {
    // Example: intervals summing to 3000 ms over 3 counted reads give 1000.0.
    if (intervalCount_ == 0) {
        return -1.0;
    }
    return static_cast<double>(intervalSum_) / static_cast<double>(intervalCount_);
}

std::int64_t TPLCTag::RemainingMsByValueTime() {
    // Positive means milliseconds left before the value is a refresh period old: refresh 1000 with
    // a value 300 ms old gives 700, and a negative result means it is overdue.
    return static_cast<std::int64_t>(refreshTime_) - MilliSecondsBetween(Now(), ValueTimestamp());
}

std::int64_t TPLCTag::RemainingMsByScanTime() {
    return static_cast<std::int64_t>(refreshTime_) -
           MilliSecondsBetween(Now(), lastScanTime_.load());
}

TTagCommandCallBack TPLCTag::OwnCallBack() {
    return TTagCommandCallBack::Bind<&TPLCTag::TagCommandCallBack>(this);
}

bool TPLCTag::OwnsCallback(const TTagCommandCallBack& callback) {
    // Only the bound object is compared, so any callback bound to this tag matches whatever method
    // it names.
    return callback.Target() == static_cast<const void*>(this);
}

void TPLCTag::RefreshItemSizes() {
    if (driver_ == nullptr) {
        // Without a driver the items are single bits.
        protocolItemBits_.store(1);
        protocolItemType_.store(pttDefault);
    } else {
        TTagType itemType = protocolItemType_.load();
        const std::uint8_t bits = driver_->ProtocolItemBits(this, false, itemType);
        // A reported width of 0 is raised to 1 bit.
        protocolItemBits_.store(std::max<std::uint8_t>(bits, 1));
        protocolItemType_.store(itemType);
    }
    ResizeRawBuffer(); // also takes the tag value bits of pttDefault from the item
}

void TPLCTag::ResizeRawBuffer() {
    const std::uint8_t itemBits = protocolItemBits_.load();
    const std::uint8_t tagBits = TagTypeBits(tagType_, itemBits);
    tagValueBits_.store(tagBits);
    // The span counts the protocol items that Size values occupy from offset 0; on a resize,
    // existing items are kept and new ones are zero.
    const TProtocolItemSpan span = ProtocolItemSpan(tagBits, itemBits, 0, size_);
    if (static_cast<std::int64_t>(raw_.size()) != span.Count) {
        raw_.resize(static_cast<std::size_t>(span.Count), 0.0);
    }
}

void TPLCTag::DoInternalUpdate() {
    const TArrayOfDouble raw = raw_; // the callback writes into raw_
    // Offset 0 re-delivers the whole buffer, and tcInternalUpdate keeps the scan statistics
    // untouched.
    TagCommandCallBack(raw, ValueTimestamp(), tcInternalUpdate, ioOk, 0);
}

TTagValueLayout TPLCTag::ValueLayout() const {
    return {tagType_,   protocolItemType_.load(), protocolItemBits_.load(), swapBytes_, swapWords_,
            swapDWords_};
}

TArrayOfDouble TPLCTag::RawToTagValues(const TArrayOfDouble& raw, std::int64_t offset) const {
    return DecodeTagValues(ValueLayout(), raw, offset);
}

TArrayOfDouble TPLCTag::TagToRawValues(const TArrayOfDouble& values, std::int64_t offset) const {
    // The encoder also receives the current raw buffer.
    return EncodeTagValues(ValueLayout(), values, offset, raw_);
}

void TPLCTag::FillTagRec(TTagRec& rec, std::int32_t count, std::int32_t offset) {
    // Negative count or offset raises before the record is touched, and the reset leaves unset
    // fields at their defaults.
    if (count < 0 || offset < 0) {
        throw std::out_of_range("Range check error");
    }
    rec = TTagRec{};
    rec.Rack = ToInt32(plcRack_);
    rec.Slot = ToInt32(plcSlot_);
    rec.Station = ToInt32(plcStation_);
    rec.File_DB = ToInt32(memFile_DB_);
    rec.Address = ToInt32(memAddress_);
    rec.SubElement = ToInt32(memSubElement_);
    const std::int64_t values = count == 0 ? size_ : count;
    const TProtocolItemSpan span =
        ProtocolItemSpan(tagValueBits_.load(), protocolItemBits_.load(), offset, values);
    // Size and OffSet are in protocol items from the span, while TagOffSet keeps the offset in tag
    // values.
    rec.Size = ToInt32(span.Count);
    rec.OffSet = ToInt32(span.First);
    rec.TagOffSet = offset;
    rec.AddressText = longAddress_;
    rec.ReadFunction = ToInt32(memReadFunction_);
    rec.WriteFunction = ToInt32(memWriteFunction_);
    rec.Retries = ToInt32(retries_);
    rec.UpdateTime = ToInt32(refreshTime_);
    rec.CallBack = OwnCallBack();
}

TTagRec TPLCTag::WholeAreaRec() {
    TTagRec rec;
    FillTagRec(rec, 0, 0);
    return rec;
}

void TPLCTag::TagCommandCallBack(const TArrayOfDouble& values, TDateTime valuesTimeStamp,
                                 TTagCommand tagCommand, TProtocolIOResult lastResult,
                                 std::int32_t offSet) {
    // The first good result only sets a baseline: firstGoodResult_ is cleared after this test, so
    // intervals start counting from the second good scan read.
    if (!firstGoodResult_ && tagCommand == tcScanRead && lastResult == ioOk &&
        valuesTimeStamp != ValueTimestamp()) {
        intervalSum_ += MilliSecondsBetween(ValueTimestamp(), valuesTimeStamp);
        ++intervalCount_;
    }
    if (tagCommand == tcScanRead) {
        // Every scan read result, good or failed, restarts the scan timer.
        lastScanTime_.store(Now());
    }
    if (lastResult == ioOk) {
        firstGoodResult_ = false;
    }
    // Driverless results are stored as well, so a tag without a driver still keeps what was
    // written.
    if (lastResult == ioOk || lastResult == ioNullDriver) {
        const std::int64_t start =
            ProtocolItemSpan(tagValueBits_.load(), protocolItemBits_.load(), offSet, 0).First;
        const auto size = static_cast<std::int64_t>(raw_.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::int64_t at = start + static_cast<std::int64_t>(i);
            // Values past either end of the buffer are dropped: with 4 items, start 3 and two
            // values, only item 3 is written.
            if (at >= 0 && at < size) {
                raw_[static_cast<std::size_t>(at)] = values[i];
            }
        }
    }
}

} // namespace korvinta
