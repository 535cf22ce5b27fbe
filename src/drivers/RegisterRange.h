#pragma once

#include "drivers/ProtocolTypes.h"
#include "platform/DateTime.h"
#include "platform/Object.h"

#include <cstdint>

namespace korvinta {

// One block of consecutive device addresses that is read with one request, with the last values
// read for every address (holes included), its refresh period and its read statistics.
class TRegisterRange : public TObject {
public:
    // Both addresses non-negative, adrEnd not below firstAddress; otherwise std::out_of_range.
    TRegisterRange(std::int32_t firstAddress, std::int32_t adrEnd);

    std::int32_t AddressStart() const { return addressStart_; }
    std::int32_t AddressEnd() const { return addressEnd_; }
    std::int32_t Size() const { return addressEnd_ - addressStart_ + 1; }

    // Time of the last successful store (or what a regrouping carried over).
    TDateTime LastUpdate() const { return lastUpdate_; }
    void SetLastUpdate(TDateTime value) { lastUpdate_ = value; }
    std::uint32_t ScanTime() const { return scanTime_; }
    void SetScanTime(std::uint32_t value) { scanTime_ = value; }

    // Counters only grow: a setter ignores a value below the current one. They stop at the
    // largest 32-bit value instead of wrapping.
    std::uint32_t ReadSuccess() const { return readSuccess_; }
    void SetReadSuccess(std::uint32_t value);
    std::uint32_t ReadFaults() const { return readFaults_; }
    void SetReadFaults(std::uint32_t value);
    void CountSuccess();
    void CountFault();

    TProtocolIOResult LastResult() const { return lastResult_; }
    void SetLastResult(TProtocolIOResult value) { lastResult_ = value; }

    // Whole milliseconds between now and LastUpdate, in either direction.
    std::int64_t MilisecondsFromLastUpdate() const;
    bool IsDue() const;
    void Touch();

    // Index = address - AddressStart; std::out_of_range outside the block.
    double ValueAt(std::int32_t index) const;
    void SetValueAt(std::int32_t index, double value);
    const TArrayOfDouble& BlockValues() const { return blockValues_; }

private:
    friend class TPLCMemoryManager; // stores and fetches runs of values directly

    std::int32_t addressStart_;
    std::int32_t addressEnd_;
    TDateTime lastUpdate_;
    std::uint32_t scanTime_ = 0;
    std::uint32_t readSuccess_ = 0;
    std::uint32_t readFaults_ = 0;
    TArrayOfDouble blockValues_;
    TProtocolIOResult lastResult_ = ioNone;
};

} // namespace korvinta
