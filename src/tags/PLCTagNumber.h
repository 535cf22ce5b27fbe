#pragma once

#include "tags/PLCNumberMappable.h"

namespace korvinta {

// The numeric tag a program uses: one value, read and written synchronously through its driver
// (Read, Write) or queued for the driver's threads (ScanRead, ScanWrite).
//
// The raw value changes only when a result comes back through TagCommandCallBack: good or
// driverless reads and writes, and internal updates after TagType or a swap option changed.
// With AutoWrite off, assigning Value takes the value locally at once (counted neither as a
// success nor as a failure); a following Write sends it.
class TPLCTagNumber : public TPLCNumberMappable {
public:
    explicit TPLCTagNumber(TComponent* owner) : TPLCNumberMappable(owner) {}

    using TPLCNumber::ScanWrite;
    using TPLCNumber::Write;

    void ScanRead() override;
    // count is not used: the tag has one value.
    void ScanWrite(const TArrayOfDouble& values, std::int32_t count, std::int32_t offset) override;
    void Read() override;
    void Write(const TArrayOfDouble& values, std::int32_t count, std::int32_t offset) override;

    // Marks the tag modified and writes the value: synchronously with SyncWrites, else queued.
    void SetRawValue(double value) override;

    void TagCommandCallBack(const TArrayOfDouble& values, TDateTime valuesTimeStamp,
                            TTagCommand tagCommand, TProtocolIOResult lastResult,
                            std::int32_t offSet) override;
    bool OwnsCallback(const TTagCommandCallBack& callback) override;

private:
    // Decoded values to the raw value; whether it changed (a NaN always differs).
    bool TakeRawValue(double decoded);
    void StoreStatus(TTagCommand tagCommand, TProtocolIOResult lastResult);
};

} // namespace korvinta
