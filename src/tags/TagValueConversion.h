#pragma once

#include "drivers/ProtocolTypes.h"

#include <cstdint>

namespace korvinta {

// Bits of one value of the type; pttDefault takes the protocol item's bits.
std::uint8_t TagTypeBits(TTagType type, std::uint8_t protocolItemBits);

// The protocol items that `count` tag values of `tagBits` bits starting `offset` tag values in
// occupy, when one protocol item has `itemBits` bits.
struct TProtocolItemSpan {
    std::int64_t First = 0;
    std::int64_t Count = 0;
};
TProtocolItemSpan ProtocolItemSpan(std::uint8_t tagBits, std::uint8_t itemBits, std::int64_t offset,
                                   std::int64_t count);

// How a tag's values sit in the protocol items a driver transfers. Items and values meet in a
// little-endian byte buffer: bit items packed 8 to a byte from bit 0, integer and floating-point
// items and values lowest byte first. The swap options reorder the bytes of one value.
struct TTagValueLayout {
    TTagType TagType = pttDefault;
    TTagType ItemType = pttDefault;
    std::uint8_t ItemBits = 1;
    bool SwapBytes = false;
    bool SwapWords = false;
    bool SwapDWords = false;
};

// Protocol items to tag values, from the value `offset` values into the area. A pttDefault tag,
// or one typed as its items, takes them unchanged.
TArrayOfDouble DecodeTagValues(const TTagValueLayout& layout, const TArrayOfDouble& raw,
                               std::int64_t offset);

// Tag values to the protocol items they touch. `rawBuffer` holds the items last known, so the
// parts of them the new values do not cover keep their contents. A buffer too short for the
// items touched, a non-finite value for an integer type and a pttLongInt value outside 32-bit
// signed are range errors (std::out_of_range).
TArrayOfDouble EncodeTagValues(const TTagValueLayout& layout, const TArrayOfDouble& values,
                               std::int64_t offset, const TArrayOfDouble& rawBuffer);

} // namespace korvinta
