/*
 * Implements the single-value numeric tag. Reads and writes always send the whole-area record, and
 * writes encode their values through TagToRawValues first. Each result passes through
 * TagCommandCallBack, whether the driver sends it or it is produced locally when there is no
 * driver or AutoWrite is off. That callback updates the raw value, the counters, the statuses and
 * the change and update events.
 */
#include "tags/PLCTagNumber.h"

#include "drivers/ProtocolDriver.h"

namespace korvinta {

void TPLCTagNumber::ScanRead() {
    if (ProtocolDriver() != nullptr && AutoRead()) {
        ProtocolDriver()->ScanRead(WholeAreaRec());
    }
}

void TPLCTagNumber::ScanWrite(const TArrayOfDouble& values, std::int32_t /*count*/,
                              std::int32_t offset) {
    const TArrayOfDouble raw = TagToRawValues(values, offset);
    if (ProtocolDriver() == nullptr) {
        // With no driver the result is delivered at once as ioNullDriver: the value is taken, but
        // neither success nor modified_ is cleared.
        TagCommandCallBack(raw, Now(), tcScanWrite, ioNullDriver, offset);
    } else if (AutoWrite()) {
        ProtocolDriver()->ScanWrite(WholeAreaRec(), raw);
    } else {
        // Taken as if the device had confirmed it, but not counted as a device write.
        const std::uint32_t writesBefore = CommWritesOk();
        TagCommandCallBack(raw, Now(), tcScanWrite, ioOk, 0);
        if (CommWritesOk() > writesBefore) {
            --commWritesOk_;
        }
    }
}

void TPLCTagNumber::Read() {
    // Without a driver nothing happens: no result, no status change.
    if (ProtocolDriver() != nullptr) {
        ProtocolDriver()->Read(WholeAreaRec());
    }
}

void TPLCTagNumber::Write(const TArrayOfDouble& values, std::int32_t /*count*/,
                          std::int32_t offset) {
    const TArrayOfDouble raw = TagToRawValues(values, offset);
    if (ProtocolDriver() != nullptr) {
        ProtocolDriver()->Write(WholeAreaRec(), raw);
    } else {
        TagCommandCallBack(raw, Now(), tcWrite, ioNullDriver, offset);
    }
}

void TPLCTagNumber::SetRawValue(double value) {
    // modified_ stays set until an ioOk result; driverless writes leave it on.
    modified_ = true;
    const TArrayOfDouble values{value};
    if (SyncWrites()) {
        Write(values, 1, 0);
    } else {
        ScanWrite(values, 1, 0);
    }
}

bool TPLCTagNumber::OwnsCallback(const TTagCommandCallBack& callback) {
    // Stricter than the base: the callback must name this tag and this method.
    return callback == OwnCallBack();
}

bool TPLCTagNumber::TakeRawValue(double decoded) {
    // Written as !(==) so a NaN never equals the old value and always counts as a change.
    const bool changed = !(decoded == rawValue_);
    rawValue_ = decoded;
    return changed;
}

void TPLCTagNumber::StoreStatus(TTagCommand tagCommand, TProtocolIOResult lastResult) {
    switch (tagCommand) {
    case tcScanRead:
        lastASyncReadStatus_ = lastResult;
        break;
    case tcScanWrite:
        lastASyncWriteStatus_ = lastResult;
        break;
    case tcRead:
        lastSyncReadStatus_ = lastResult;
        break;
    case tcWrite:
        lastSyncWriteStatus_ = lastResult;
        break;
    case tcInternalUpdate:
        break;
    }
}

void TPLCTagNumber::TagCommandCallBack(const TArrayOfDouble& values, TDateTime valuesTimeStamp,
                                       TTagCommand tagCommand, TProtocolIOResult lastResult,
                                       std::int32_t offSet) {
    // Taken before anything runs, so the update event fires only when this result moved the time
    // stamp.
    const TDateTime oldTimestamp = ValueTimestamp();
    // Results arriving while the tag is being destroyed are dropped entirely.
    if (InState(csDestroying)) {
        return;
    }
    TPLCTag::TagCommandCallBack(values, valuesTimeStamp, tagCommand, lastResult, offSet);
    const TArrayOfDouble decoded = RawToTagValues(values, offSet);
    const bool good = lastResult == ioOk || lastResult == ioNullDriver;
    const bool isRead = tagCommand == tcScanRead || tagCommand == tcRead;
    bool changed = false;
    switch (tagCommand) {
    case tcScanRead:
    case tcRead:
    case tcInternalUpdate:
        if (!decoded.empty() && good) {
            changed = TakeRawValue(decoded[0]);
            SetValueTimestamp(valuesTimeStamp);
            // Internal updates take the value but count nothing and leave modified_ as it is.
            if (tagCommand != tcInternalUpdate && lastResult == ioOk) {
                modified_ = false;
                CountReadOK(1);
            }
        } else if (tagCommand != tcInternalUpdate) {
            CountReadFault(1);
        }
        break;
    case tcScanWrite:
    case tcWrite:
        if (decoded.empty() || !good) {
            CountWriteFault(1);
        } else {
            if (lastResult == ioOk) {
                modified_ = false;
                CountWriteOK(1);
            }
            changed = TakeRawValue(decoded[0]);
        }
        break;
    }
    StoreStatus(tagCommand, lastResult);
    // firstChange_ forces the change event on results until the first read clears it, so early
    // writes raise it even with an equal value.
    if (changed || firstChange_) {
        if (isRead) {
            firstChange_ = false;
        }
        RaiseChange();
    }
    if (isRead && lastResult == ioOk && ValueTimestamp() != oldTimestamp) {
        RaiseUpdate();
    }
}

} // namespace korvinta
