/*
 * Holds the cached values of one register block with its read counters and its last update time,
 * and works out from these whether the block is due for a scan.
 */
#include "drivers/RegisterRange.h"

#include <limits>
#include <stdexcept>

namespace korvinta {

TRegisterRange::TRegisterRange(std::int32_t firstAddress, std::int32_t adrEnd)
    : addressStart_(firstAddress), addressEnd_(adrEnd), lastUpdate_(Now()) {
    // Both addresses belong to the range, so a range whose two ends are equal is still valid.
    if (firstAddress < 0 || adrEnd < firstAddress) {
        throw std::out_of_range("A register range needs 0 <= first address <= last address");
    }
    blockValues_.assign(static_cast<std::size_t>(Size()), 0.0);
}

void TRegisterRange::SetReadSuccess(std::uint32_t value) {
    // Only raises the counter; a smaller value is ignored.
    if (value > readSuccess_) {
        readSuccess_ = value;
    }
}

void TRegisterRange::SetReadFaults(std::uint32_t value) {
    if (value > readFaults_) {
        readFaults_ = value;
    }
}

void TRegisterRange::CountSuccess() {
    // Stops at the largest uint32 value instead of wrapping to 0.
    if (readSuccess_ < std::numeric_limits<std::uint32_t>::max()) {
        ++readSuccess_;
    }
}

void TRegisterRange::CountFault() {
    if (readFaults_ < std::numeric_limits<std::uint32_t>::max()) {
        ++readFaults_;
    }
}

std::int64_t TRegisterRange::MilisecondsFromLastUpdate() const {
    return MilliSecondsBetween(Now(), lastUpdate_);
}

bool TRegisterRange::IsDue() const {
    return MilisecondsFromLastUpdate() >= static_cast<std::int64_t>(scanTime_);
}

void TRegisterRange::Touch() {
    lastUpdate_ = Now();
}

double TRegisterRange::ValueAt(std::int32_t index) const {
    // at() throws out_of_range for a bad index, and a negative index becomes a huge size_t, so it
    // throws as well.
    return blockValues_.at(static_cast<std::size_t>(index));
}

void TRegisterRange::SetValueAt(std::int32_t index, double value) {
    blockValues_.at(static_cast<std::size_t>(index)) = value;
}

} // namespace korvinta
