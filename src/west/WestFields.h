#pragma once

#include "drivers/ProtocolTypes.h"

#include <array>
#include <cstdint>
#include <span>

namespace korvinta {

// A controller address as it travels: two decimal digits, tens first.
using TWestAddressField = std::array<std::uint8_t, 2>;
// A value as it travels: four decimal digits and a code for the sign and the decimal places.
using TWestValueField = std::array<std::uint8_t, 5>;

// The highest address the two digits can carry for a controller.
inline constexpr std::uint8_t WestMaxAddress = 98;

// A value taken from a value field. Value and DecimalPlaces are 0 unless Result is ioOk.
struct TWestValue {
    double Value = 0;
    std::uint8_t DecimalPlaces = 0;
    TProtocolIOResult Result = ioNone;
};

constexpr bool IsWestAddress(std::int64_t address) {
    return address >= 1 && address <= WestMaxAddress;
}

// The stations a tag may name. 99 is among them, but the address encoder refuses it.
constexpr bool IsWestStation(std::int64_t station) {
    return station >= 1 && station <= 99;
}

// Raises std::out_of_range("Out of bounds!") for an address outside 1 to 98.
void EncodeAddress(std::uint8_t address, TWestAddressField& buffer);

// decimals: 0 to 3, or AutomaticDecimals. ioIllegalValue, and the field untouched, when the value
// cannot travel with those decimals (four digits at most after rounding; NaN never).
TProtocolIOResult EncodeValue(double value, std::int32_t decimals, TWestValueField& field);

// ioIllegalValue for the controller's "no value" marker, ioCommError for anything that is not
// four digits and a valid code.
TWestValue DecodeValue(std::span<const std::uint8_t, 5> field);

// Whether four characters are the "no value" marker <??> that a controller sends instead of
// the digits.
bool IsNoValueMarker(std::span<const std::uint8_t, 4> digits);

} // namespace korvinta
