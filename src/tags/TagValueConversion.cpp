/*
 * Converts between the protocol items a driver transfers and typed tag values by laying both out
 * in one little-endian byte buffer. Decoding writes the raw items into the buffer by item type and
 * reads tag values back at the tag type's width, after skipping values that lie before the offset
 * inside the first item. Encoding lays out only the last known items the new values touch,
 * overwrites the value positions and reads the items back, so bits outside those positions
 * survive. A swap mask built from the layout's options and the tag width reorders bytes inside
 * each value on both paths.
 */
#include "tags/TagValueConversion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

namespace korvinta {
namespace {

// 2^63 and 2^64, both exact as doubles.
constexpr double Two63 = 9223372036854775808.0;
constexpr double Two64 = 18446744073709551616.0;

[[noreturn]] void RangeError() {
    throw std::out_of_range("Range check error");
}

// The low 64 bits of v truncated toward zero, for values of any size.
std::uint64_t LowBits(double v) {
    if (!std::isfinite(v)) {
        RangeError();
    }
    const double whole = std::trunc(v);
    // Inside the signed 64-bit range the cast is defined, and negative values keep their
    // two's-complement low bits: -1.7 truncates to -1 and gives all 64 bits set.
    if (whole >= -Two63 && whole < Two63) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
    }
    // Beyond 64 bits a double is a multiple of 2^11, so the remainder is exact.
    double low = std::fmod(whole, Two64);
    // fmod keeps the sign of the dividend, so a negative remainder is moved into [0, 2^64).
    if (low < 0) {
        low += Two64;
    }
    return low >= Two64 ? 0 : static_cast<std::uint64_t>(low);
}

// A double as a single, overflowing to infinity as the hardware does.
float ToSingle(double v) {
    // Casting a finite double beyond the float range is undefined, so it becomes a signed infinity
    // here; NaN and infinities pass straight to the cast.
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
        return static_cast<float>(std::copysign(std::numeric_limits<double>::infinity(), v));
    }
    return static_cast<float>(v);
}

// The conversion's byte buffer. Multi-byte numbers are stored lowest byte first; swapMask
// exchanges bytes inside one number by flipping bits of the byte index (1 = bytes inside a
// 16-bit part, 2 = 16-bit halves inside a 32-bit part, 4 = the two 32-bit halves).
class TByteBuffer {
public:
    explicit TByteBuffer(std::size_t size) : bytes_(size, 0) {}

    std::size_t Size() const { return bytes_.size(); }

    void PutBit(std::size_t index, bool value) {
        if (value) {
            // Bits are only ever set; the buffer starts zeroed, so a false value needs no write.
            bytes_[index / 8] = static_cast<std::uint8_t>(bytes_[index / 8] | (1u << (index % 8)));
        }
    }
    bool GetBit(std::size_t index) const { return ((bytes_[index / 8] >> (index % 8)) & 1u) != 0; }

    void PutBits(std::size_t pos, std::size_t width, std::uint64_t bits, std::size_t swapMask) {
        for (std::size_t i = 0; i < width; ++i) {
            // Example: width 4 with swapMask 2 sends byte i to i ^ 2, so bytes 0,1,2,3 land as
            // 2,3,0,1, exchanging the 16-bit halves.
            bytes_[pos + (i ^ swapMask)] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    }
    std::uint64_t GetBits(std::size_t pos, std::size_t width, std::size_t swapMask) const {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < width; ++i) {
            bits |= static_cast<std::uint64_t>(bytes_[pos + (i ^ swapMask)]) << (8 * i);
        }
        return bits;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

std::size_t ByteWidth(TTagType type) {
    // pttDefault takes 8 bits here, so a bit type counts as one byte wide.
    return TagTypeBits(type, 8) / 8u;
}

bool IsBitType(TTagType type) {
    return type == pttDefault;
}

// Stores v as `type` at pos. Integer types keep the low bits of the truncated value; with
// `strict`, a pttLongInt must fit 32-bit signed.
void PutNumber(TByteBuffer& buffer, std::size_t pos, TTagType type, double v, std::size_t swapMask,
               bool strict) {
    const std::size_t width = ByteWidth(type);
    switch (type) {
    case pttFloat:
        buffer.PutBits(pos, width, std::bit_cast<std::uint32_t>(ToSingle(v)), swapMask);
        return;
    case pttDouble:
        buffer.PutBits(pos, width, std::bit_cast<std::uint64_t>(v), swapMask);
        return;
    case pttLongInt:
        // Only encoding passes strict. The negated test also rejects NaN and infinities:
        // 2147483647.9 truncates to 2147483647 and passes, 2147483648 fails.
        if (strict && !(std::trunc(v) >= std::numeric_limits<std::int32_t>::min() &&
                        std::trunc(v) <= std::numeric_limits<std::int32_t>::max())) {
            RangeError();
        }
        [[fallthrough]];
    default:
        // Other integer types wrap: 300 as pttByte keeps only its low byte, 44.
        buffer.PutBits(pos, width, LowBits(v), swapMask);
        return;
    }
}

double GetNumber(const TByteBuffer& buffer, std::size_t pos, TTagType type, std::size_t swapMask) {
    const std::uint64_t bits = buffer.GetBits(pos, ByteWidth(type), swapMask);
    switch (type) {
    case pttShortInt:
        // Signed types read the low bits as two's complement, so byte 0xFF as pttShortInt gives
        // -1.
        return static_cast<std::int8_t>(bits);
    case pttByte:
        return static_cast<std::uint8_t>(bits);
    case pttSmallInt:
        return static_cast<std::int16_t>(bits);
    case pttWord:
        return static_cast<std::uint16_t>(bits);
    case pttLongInt:
        return static_cast<std::int32_t>(bits);
    case pttDWord:
        return static_cast<std::uint32_t>(bits);
    case pttFloat:
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    case pttInt64:
        return static_cast<double>(static_cast<std::int64_t>(bits));
    case pttQWord:
        return static_cast<double>(bits);
    case pttDouble:
        return std::bit_cast<double>(bits);
    case pttDefault:
        break;
    }
    // Bit values are read with GetBit, so pttDefault yields 0 here.
    return 0;
}

TByteBuffer LayOutItems(TTagType itemType, const double* items, std::size_t count) {
    if (IsBitType(itemType)) {
        // Bit items pack 8 to a byte: 10 items take 2 bytes, and the last 6 bits stay 0.
        TByteBuffer buffer((count + 7) / 8);
        for (std::size_t i = 0; i < count; ++i) {
            buffer.PutBit(i, items[i] != 0);
        }
        return buffer;
    }
    const std::size_t width = ByteWidth(itemType);
    TByteBuffer buffer(count * width);
    for (std::size_t i = 0; i < count; ++i) {
        // Items are laid out without a swap and without strict, so stored raw items wrap instead
        // of raising.
        PutNumber(buffer, i * width, itemType, items[i], 0, false);
    }
    return buffer;
}

TArrayOfDouble ReadItems(TTagType itemType, const TByteBuffer& buffer, std::size_t count) {
    TArrayOfDouble items(count);
    const std::size_t width = ByteWidth(itemType);
    for (std::size_t i = 0; i < count; ++i) {
        items[i] = IsBitType(itemType) ? (buffer.GetBit(i) ? 1.0 : 0.0)
                                       : GetNumber(buffer, i * width, itemType, 0);
    }
    return items;
}

// A swap applies only when the value has that many bits: a 16-bit tag with SwapWords still gets
// mask 0.
std::size_t SwapMask(const TTagValueLayout& layout, std::uint8_t tagBits) {
    std::size_t mask = 0;
    if (tagBits >= 16 && layout.SwapBytes) {
        mask |= 1;
    }
    if (tagBits >= 32 && layout.SwapWords) {
        mask |= 2;
    }
    if (tagBits >= 64 && layout.SwapDWords) {
        mask |= 4;
    }
    return mask;
}

// pttDefault tags and tags typed like their items skip the buffer entirely.
bool Unconverted(const TTagValueLayout& layout) {
    return layout.TagType == pttDefault || layout.ItemType == layout.TagType;
}

std::uint8_t ItemBitsOf(const TTagValueLayout& layout) {
    // Keeps an ItemBits of 0 from being used as a divisor.
    return std::max<std::uint8_t>(layout.ItemBits, 1);
}

// Tag values to skip at the start of the first protocol item.
std::size_t FirstValueInItem(std::int64_t offset, std::uint8_t tagBits, std::uint8_t itemBits) {
    if (offset < 0) {
        RangeError();
    }
    // Example: offset 3 with 8-bit values in 16-bit items gives (24 % 16) / 8 = 1, so one value of
    // the first item is skipped. A negative offset is rejected first, so the modulo stays
    // non-negative.
    return static_cast<std::size_t>(((offset * tagBits) % itemBits) / tagBits);
}

} // namespace

std::uint8_t TagTypeBits(TTagType type, std::uint8_t protocolItemBits) {
    switch (type) {
    case pttDefault:
        // A pttDefault tag is as wide as one protocol item.
        return protocolItemBits;
    case pttShortInt:
    case pttByte:
        return 8;
    case pttSmallInt:
    case pttWord:
        return 16;
    case pttLongInt:
    case pttDWord:
    case pttFloat:
        return 32;
    case pttInt64:
    case pttQWord:
    case pttDouble:
        return 64;
    }
    return protocolItemBits;
}

TProtocolItemSpan ProtocolItemSpan(std::uint8_t tagBits, std::uint8_t itemBits, std::int64_t offset,
                                   std::int64_t count) {
    const std::int64_t t = tagBits;
    const std::int64_t p = std::max<std::uint8_t>(itemBits, 1);
    TProtocolItemSpan span;
    // Several values per item, counted in bits: t 8, p 16, offset 3, count 2 cover bits 24..39, so
    // First = 24 / 16 = 1 and Count = 55 / 16 - 1 = 2.
    if (t < p) {
        span.First = offset * t / p;
        span.Count = (offset * t + count * t + p - 1) / p - span.First;
    } else {
        // One value covers t / p whole items: 32-bit values in 16-bit items at offset 2 start at
        // item 4 and take 2 items each.
        span.First = offset * (t / p);
        span.Count = count * (t / p);
    }
    return span;
}

TArrayOfDouble DecodeTagValues(const TTagValueLayout& layout, const TArrayOfDouble& raw,
                               std::int64_t offset) {
    if (Unconverted(layout)) {
        return raw;
    }
    const std::uint8_t p = ItemBitsOf(layout);
    const std::uint8_t t = TagTypeBits(layout.TagType, p);
    const std::size_t width = t / 8u;
    const std::size_t swapMask = SwapMask(layout, t);
    // Every whole value the raw items hold after the skipped ones is read; trailing bytes too few
    // for a value are dropped.
    const TByteBuffer buffer = LayOutItems(layout.ItemType, raw.data(), raw.size());
    TArrayOfDouble values;
    for (std::size_t pos = FirstValueInItem(offset, t, p) * width; pos + width <= buffer.Size();
         pos += width) {
        values.push_back(GetNumber(buffer, pos, layout.TagType, swapMask));
    }
    return values;
}

TArrayOfDouble EncodeTagValues(const TTagValueLayout& layout, const TArrayOfDouble& values,
                               std::int64_t offset, const TArrayOfDouble& rawBuffer) {
    if (Unconverted(layout)) {
        return values;
    }
    const std::uint8_t p = ItemBitsOf(layout);
    const std::uint8_t t = TagTypeBits(layout.TagType, p);
    const std::size_t width = t / 8u;
    const std::size_t swapMask = SwapMask(layout, t);
    const std::size_t skip = FirstValueInItem(offset, t, p);
    const TProtocolItemSpan span =
        ProtocolItemSpan(t, p, offset, static_cast<std::int64_t>(values.size()));
    // The touched items must lie inside the last known buffer.
    if (span.First + span.Count > static_cast<std::int64_t>(rawBuffer.size())) {
        RangeError();
    }
    const auto first = static_cast<std::size_t>(span.First);
    const auto count = static_cast<std::size_t>(span.Count);
    // Only the touched items are laid out, so positions count from item span.First.
    TByteBuffer buffer = LayOutItems(layout.ItemType, rawBuffer.data() + first, count);
    std::size_t pos = skip * width;
    if (pos + values.size() * width > buffer.Size()) {
        RangeError(); // items narrower than the driver said they are
    }
    for (double v : values) {
        PutNumber(buffer, pos, layout.TagType, v, swapMask, true);
        pos += width;
    }
    // The result holds span.Count items, starting at item span.First of the area.
    return ReadItems(layout.ItemType, buffer, count);
}

} // namespace korvinta
