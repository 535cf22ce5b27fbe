#pragma once

#include <cstdint>

namespace korvinta {

// The time limits of a serial line, in milliseconds. A read of n bytes ends at the latest
// ReadTotalMultiplier·n + ReadTotalConstant after it starts, or when ReadInterval passes between
// two bytes (0: no interval limit); a write of n bytes may take WriteTotalMultiplier·n +
// WriteTotalConstant. Negative values count as 0.
struct TSerialTimeouts {
    std::int32_t ReadInterval = 0;
    std::int32_t ReadTotalMultiplier = 0;
    std::int32_t ReadTotalConstant = 0;
    std::int32_t WriteTotalMultiplier = 0;
    std::int32_t WriteTotalConstant = 0;

    bool operator==(const TSerialTimeouts&) const = default;
};

// The limits a port with the given Timeout uses.
constexpr TSerialTimeouts SerialTimeoutsFor(std::int32_t timeout) {
    return TSerialTimeouts{timeout, 2, timeout / 4, 2, timeout / 4};
}

} // namespace korvinta
