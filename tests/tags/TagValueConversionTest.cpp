/*
 * Checks the conversion between tag values and raw protocol items. TagTypeBits gives a tag type's
 * width, and ProtocolItemSpan maps value positions to the items they cover. DecodeTagValues turns
 * items into values, and EncodeTagValues merges values into a raw buffer and returns only the
 * items they touch. Every layout comes from OnRegisters (16-bit pttWord items with optional swaps)
 * or OnBits (1-bit pttDefault items). The table cases fix exact item patterns, and the last test
 * encodes then decodes each type under all eight swap combinations so the two directions agree.
 */
#include "tags/TagValueConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace korvinta {
namespace {

// Bit flags for the swaps argument of OnRegisters, combined with |, so the values 0 to 7 cover
// every combination.
constexpr std::uint8_t Swap_None = 0, Swap_Bytes = 1, Swap_Words = 2, Swap_DWords = 4;

// The fields are the tag type, the protocol item type pttWord, the item width, then the byte, word
// and dword swap flags taken from swaps.
TTagValueLayout OnRegisters(TTagType tagType, std::uint8_t swaps = Swap_None) {
    return {tagType,
            pttWord,
            16,
            (swaps & Swap_Bytes) != 0,
            (swaps & Swap_Words) != 0,
            (swaps & Swap_DWords) != 0};
}

// Single-bit items of type pttDefault, with every swap flag off.
TTagValueLayout OnBits(TTagType tagType) {
    return {tagType, pttDefault, 1, false, false, false};
}

// Fixed types give 8, 16, 32 or 64 bits whatever the item width, while pttDefault takes the item
// width itself: 16 on registers, 1 on bits.
TEST(TagTypeBits, WidthOfEveryType) {
    EXPECT_EQ(TagTypeBits(pttDefault, 16), 16);
    EXPECT_EQ(TagTypeBits(pttDefault, 1), 1);
    EXPECT_EQ(TagTypeBits(pttShortInt, 16), 8);
    EXPECT_EQ(TagTypeBits(pttByte, 1), 8);
    EXPECT_EQ(TagTypeBits(pttSmallInt, 16), 16);
    EXPECT_EQ(TagTypeBits(pttWord, 16), 16);
    EXPECT_EQ(TagTypeBits(pttLongInt, 16), 32);
    EXPECT_EQ(TagTypeBits(pttDWord, 16), 32);
    EXPECT_EQ(TagTypeBits(pttFloat, 16), 32);
    EXPECT_EQ(TagTypeBits(pttInt64, 16), 64);
    EXPECT_EQ(TagTypeBits(pttQWord, 16), 64);
    EXPECT_EQ(TagTypeBits(pttDouble, 16), 64);
}

// Value and item widths in bits, the position and number of values, then the expected first item
// and item count.
struct SpanCase {
    std::uint8_t tagBits, itemBits;
    std::int64_t offset, count;
    std::int64_t first, items;
};

TEST(ProtocolItemSpan, ItemsTouchedByTheValues) {
    // The values cover bits offset*tagBits up to (offset+count)*tagBits, rounded out to whole
    // items. Bytes 1 and 2 cover bits 8 to 23, which are registers 0 and 1. The second double
    // covers bits 64 to 127, registers 4 to 7. Byte 2 on bits covers items 16 to 23.
    const SpanCase cases[] = {
        {8, 16, 0, 1, 0, 1},  // a byte in the low half of a register
        {8, 16, 1, 1, 0, 1},  // the high half of the same register
        {8, 16, 2, 1, 1, 1},  // the next register
        {8, 16, 1, 2, 0, 2},  // two bytes straddling two registers
        {16, 16, 3, 2, 3, 2}, // one register per value
        {32, 16, 0, 1, 0, 2}, // two registers per value
        {64, 16, 1, 1, 4, 4}, // the second double
        {8, 1, 0, 1, 0, 8},   // eight bits per byte
        {8, 1, 2, 1, 16, 8},
    };
    for (const SpanCase& c : cases) {
        const TProtocolItemSpan span = ProtocolItemSpan(c.tagBits, c.itemBits, c.offset, c.count);
        EXPECT_EQ(span.First, c.first)
            << int(c.tagBits) << "/" << int(c.itemBits) << " @" << c.offset << " x" << c.count;
        EXPECT_EQ(span.Count, c.items)
            << int(c.tagBits) << "/" << int(c.itemBits) << " @" << c.offset << " x" << c.count;
    }
}

// raw is what the device returned, and offset picks the first value to decode within it, so Byte
// at offset 1 on one register yields only the high byte.
struct DecodeCase {
    const char* name;
    TTagValueLayout layout;
    TArrayOfDouble raw;
    std::int64_t offset;
    TArrayOfDouble expected;
};

TEST(DecodeTagValues, ProtocolItemsToTagValues) {
    // Without swaps the low register comes first, so {1, 2} as LongInt is 2*65536+1 = 131073, and
    // SwapWords turns it into 1*65536+2 = 65538. SwapBytes flips each register, so {0x0100,
    // 0x0200} reads as {1, 2}. On bits, item n is bit n: {1,0,1,0,0,1,0,1} sets bits 0, 2, 5 and
    // 7, giving 0xA5. Half a LongInt yields nothing, while three bits still give a byte with the
    // missing bits zero.
    const DecodeCase cases[] = {
        {"register as SmallInt", OnRegisters(pttSmallInt), {0xFFFE}, 0, {-2}},
        {"register as Word is unchanged", OnRegisters(pttWord), {0xFFFE}, 0, {65534}},
        {"register as Default is unchanged", OnRegisters(pttDefault), {0xFFFE}, 0, {65534}},
        {"register as Byte: low byte first", OnRegisters(pttByte), {0xFFFE}, 0, {254, 255}},
        {"register as Byte at offset 1", OnRegisters(pttByte), {0x12FE}, 1, {0x12}},
        {"register as ShortInt", OnRegisters(pttShortInt), {0x80FE}, 0, {-2, -128}},
        {"SmallInt with SwapBytes", OnRegisters(pttSmallInt, Swap_Bytes), {0x3412}, 0, {0x1234}},
        {"two registers as LongInt", OnRegisters(pttLongInt), {1, 2}, 0, {131073}},
        {"LongInt with SwapWords", OnRegisters(pttLongInt, Swap_Words), {1, 2}, 0, {65538}},
        {"LongInt with SwapBytes",
         OnRegisters(pttLongInt, Swap_Bytes),
         {0x0100, 0x0200},
         0,
         {131073}},
        {"LongInt negative", OnRegisters(pttLongInt), {0xFFFF, 0xFFFF}, 0, {-1}},
        {"DWord", OnRegisters(pttDWord), {0xFFFF, 0xFFFF}, 0, {4294967295.0}},
        {"two LongInts", OnRegisters(pttLongInt), {1, 0, 2, 0}, 0, {1, 2}},
        {"half a LongInt gives none", OnRegisters(pttLongInt), {1}, 0, {}},
        {"Float 1.0", OnRegisters(pttFloat), {0x0000, 0x3F80}, 0, {1.0}},
        {"Float 1.0 with SwapWords", OnRegisters(pttFloat, Swap_Words), {0x3F80, 0x0000}, 0, {1.0}},
        {"Float -2.5", OnRegisters(pttFloat), {0x0000, 0xC020}, 0, {-2.5}},
        {"Double 1.0", OnRegisters(pttDouble), {0, 0, 0, 0x3FF0}, 0, {1.0}},
        {"Double with SwapDWords and SwapWords",
         OnRegisters(pttDouble, Swap_DWords | Swap_Words),
         {0x3FF0, 0, 0, 0},
         0,
         {1.0}},
        {"Double big-endian (all swaps)",
         OnRegisters(pttDouble, Swap_DWords | Swap_Words | Swap_Bytes),
         {0xF03F, 0, 0, 0},
         0,
         {1.0}},
        {"Double with SwapDWords only",
         OnRegisters(pttDouble, Swap_DWords),
         {0, 0x3FF0, 0, 0},
         0,
         {1.0}},
        {"Int64 -1", OnRegisters(pttInt64), {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0, {-1}},
        {"QWord 2^63", OnRegisters(pttQWord), {0, 0, 0, 0x8000}, 0, {9223372036854775808.0}},
        {"8 bits as Byte", OnBits(pttByte), {1, 0, 1, 0, 0, 1, 0, 1}, 0, {0xA5}},
        {"8 bits as ShortInt", OnBits(pttShortInt), {0, 0, 0, 0, 0, 0, 0, 1}, 0, {-128}},
        {"any non-zero item is a set bit", OnBits(pttByte), {2, 0, -1, 0, 0, 0, 0, 0}, 0, {5}},
        {"3 bits fill one byte", OnBits(pttByte), {1, 1, 1}, 0, {7}},
        {"16 bits as Word",
         OnBits(pttWord),
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
         0,
         {0x8100}},
        {"bits as Default are unchanged", OnBits(pttDefault), {1, 0, 1}, 0, {1, 0, 1}},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(DecodeTagValues(c.layout, c.raw, c.offset), c.expected) << c.name;
    }
}

// Float and double patterns come through as numbers rather than errors: 0x7FC00000 is a quiet
// float NaN and 0xFF800000 is negative infinity.
TEST(DecodeTagValues, PassesNaNAndInfinityOn) {
    const TArrayOfDouble nanFloat = DecodeTagValues(OnRegisters(pttFloat), {0, 0x7FC0}, 0);
    // ASSERT stops the test before indexing an empty result.
    ASSERT_EQ(nanFloat.size(), 1u);
    EXPECT_TRUE(std::isnan(nanFloat[0]));
    EXPECT_EQ(DecodeTagValues(OnRegisters(pttFloat), {0, 0xFF80}, 0),
              TArrayOfDouble{-std::numeric_limits<double>::infinity()});
    const TArrayOfDouble nanDouble = DecodeTagValues(OnRegisters(pttDouble), {0, 0, 0, 0x7FF8}, 0);
    ASSERT_EQ(nanDouble.size(), 1u);
    EXPECT_TRUE(std::isnan(nanDouble[0]));
}

// rawBuffer is the items' current content, so bits the values do not cover survive; expected holds
// only the span of items the values touch.
struct EncodeCase {
    const char* name;
    TTagValueLayout layout;
    TArrayOfDouble values;
    std::int64_t offset;
    TArrayOfDouble rawBuffer;
    TArrayOfDouble expected;
};

TEST(EncodeTagValues, TagValuesToProtocolItems) {
    // A Byte keeps the other half of its register: 300 keeps its low 8 bits, 0x2C, beside the
    // buffer's 0x12. Integers truncate toward zero, so -2.9 gives -2, stored as 0xFFFE. SmallInt,
    // DWord and QWord keep their low bits (70000 - 65536 = 4464), and a Float too large for single
    // precision becomes infinity. The second Double and the second bit-Byte return only their four
    // registers or eight bits.
    const EncodeCase cases[] = {
        {"Byte keeps the high byte", OnRegisters(pttByte), {300}, 0, {0x1234}, {0x122C}},
        {"Byte at offset 1 keeps the low byte",
         OnRegisters(pttByte),
         {0xAB},
         1,
         {0x1234},
         {0xAB34}},
        {"Byte at offset 2 is in the second register",
         OnRegisters(pttByte),
         {0xAB},
         2,
         {0x1111, 0x1234},
         {0x12AB}},
        {"SmallInt truncates 2.9", OnRegisters(pttSmallInt), {2.9}, 0, {0}, {2}},
        {"SmallInt truncates -2.9", OnRegisters(pttSmallInt), {-2.9}, 0, {0}, {0xFFFE}},
        {"SmallInt keeps the low 16 bits", OnRegisters(pttSmallInt), {70000}, 0, {0}, {4464}},
        {"SmallInt with SwapBytes",
         OnRegisters(pttSmallInt, Swap_Bytes),
         {0x1234},
         0,
         {0},
         {0x3412}},
        {"ShortInt -1 over a register", OnRegisters(pttShortInt), {-1}, 0, {0x1200}, {0x12FF}},
        {"Word is unchanged", OnRegisters(pttWord), {70000}, 0, {0}, {70000}},
        {"Default is unchanged", OnRegisters(pttDefault), {-3.5}, 0, {0}, {-3.5}},
        {"LongInt low half first", OnRegisters(pttLongInt), {131073}, 0, {0, 0}, {1, 2}},
        {"LongInt with SwapWords",
         OnRegisters(pttLongInt, Swap_Words),
         {131073},
         0,
         {0, 0},
         {2, 1}},
        {"LongInt -1", OnRegisters(pttLongInt), {-1}, 0, {0, 0}, {0xFFFF, 0xFFFF}},
        {"LongInt largest after truncation",
         OnRegisters(pttLongInt),
         {2147483647.9},
         0,
         {0, 0},
         {0xFFFF, 0x7FFF}},
        {"LongInt smallest", OnRegisters(pttLongInt), {-2147483648.0}, 0, {0, 0}, {0, 0x8000}},
        {"DWord largest", OnRegisters(pttDWord), {4294967295.0}, 0, {0, 0}, {0xFFFF, 0xFFFF}},
        {"DWord keeps the low 32 bits",
         OnRegisters(pttDWord),
         {4294967296.0 + 5},
         0,
         {0, 0},
         {5, 0}},
        {"Float 1.0", OnRegisters(pttFloat), {1.0}, 0, {0, 0}, {0, 0x3F80}},
        {"Float 1.0 with SwapWords",
         OnRegisters(pttFloat, Swap_Words),
         {1.0},
         0,
         {0, 0},
         {0x3F80, 0}},
        {"Float overflows to infinity", OnRegisters(pttFloat), {1e300}, 0, {0, 0}, {0, 0x7F80}},
        {"Double 1.0", OnRegisters(pttDouble), {1.0}, 0, {0, 0, 0, 0}, {0, 0, 0, 0x3FF0}},
        {"Double big-endian",
         OnRegisters(pttDouble, Swap_DWords | Swap_Words | Swap_Bytes),
         {1.0},
         0,
         {0, 0, 0, 0},
         {0xF03F, 0, 0, 0}},
        {"second Double",
         OnRegisters(pttDouble),
         {1.0},
         1,
         {9, 9, 9, 9, 0, 0, 0, 0},
         {0, 0, 0, 0x3FF0}},
        {"Int64 -1",
         OnRegisters(pttInt64),
         {-1},
         0,
         {0, 0, 0, 0},
         {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"QWord 2^63",
         OnRegisters(pttQWord),
         {9223372036854775808.0},
         0,
         {0, 0, 0, 0},
         {0, 0, 0, 0x8000}},
        {"QWord keeps the low 64 bits",
         OnRegisters(pttQWord),
         {18446744073709551616.0 * 3},
         0,
         {1, 1, 1, 1},
         {0, 0, 0, 0}},
        {"Byte to 8 bits",
         OnBits(pttByte),
         {0xA5},
         0,
         {0, 0, 0, 0, 0, 0, 0, 0},
         {1, 0, 1, 0, 0, 1, 0, 1}},
        {"second Byte to bits",
         OnBits(pttByte),
         {0x01},
         1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
         {1, 0, 0, 0, 0, 0, 0, 0}},
        {"Default bits are unchanged", OnBits(pttDefault), {1}, 0, {0}, {1}},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(EncodeTagValues(c.layout, c.values, c.offset, c.rawBuffer), c.expected) << c.name;
    }
}

// LongInt throws outside -2^31 to 2^31-1; 2147483647.9 passes only because it truncates to the
// largest value. NaN for integer types and infinity for QWord throw too.
TEST(EncodeTagValues, RangeErrors) {
    const TArrayOfDouble two{0, 0};
    EXPECT_THROW(EncodeTagValues(OnRegisters(pttLongInt), {2147483648.0}, 0, two),
                 std::out_of_range);
    EXPECT_THROW(EncodeTagValues(OnRegisters(pttLongInt), {-2147483649.0}, 0, two),
                 std::out_of_range);
    EXPECT_THROW(EncodeTagValues(OnRegisters(pttLongInt), {std::nan("")}, 0, two),
                 std::out_of_range);
    EXPECT_THROW(EncodeTagValues(OnRegisters(pttSmallInt), {std::nan("")}, 0, {0}),
                 std::out_of_range);
    EXPECT_THROW(EncodeTagValues(OnRegisters(pttQWord), {std::numeric_limits<double>::infinity()},
                                 0, {0, 0, 0, 0}),
                 std::out_of_range);
    // The raw buffer must hold every item the values touch.
    EXPECT_THROW(EncodeTagValues(OnRegisters(pttLongInt), {1}, 0, {0}), std::out_of_range);
    // A Byte at offset 2 lies in the second register, past a one-register buffer, and offset -1
    // lies before it.
    EXPECT_THROW(EncodeTagValues(OnRegisters(pttByte), {1}, 2, {0}), std::out_of_range);
    EXPECT_THROW(EncodeTagValues(OnRegisters(pttByte), {1}, -1, {0}), std::out_of_range);
    // Items narrower than the driver claimed cannot take the value.
    const TTagValueLayout mismatched{pttLongInt, pttByte, 16, false, false, false};
    EXPECT_THROW(EncodeTagValues(mismatched, {1}, 0, {0, 0}), std::out_of_range);
}

// NaN makes integer types throw, but a Float takes it, and decoding the result gives NaN back.
TEST(EncodeTagValues, FloatNaNSurvivesTheRoundTrip) {
    const TArrayOfDouble raw = EncodeTagValues(OnRegisters(pttFloat), {std::nan("")}, 0, {0, 0});
    const TArrayOfDouble back = DecodeTagValues(OnRegisters(pttFloat), raw, 0);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(std::isnan(back[0]));
}

// Whatever the swap options, reading back what was written gives the value.
TEST(TagValueConversion, EveryTypeAndSwapRoundTrips) {
    struct TypeValue {
        TTagType type;
        double value;
    };
    // The f suffix rounds -1.5e10 to a float first, so the double holds a value a Float tag stores
    // exactly and == can compare the round trip.
    const TypeValue cases[] = {
        {pttShortInt, -100},      {pttByte, 200},
        {pttSmallInt, -12345},    {pttWord, 54321},
        {pttLongInt, -123456789}, {pttDWord, 3123456789.0},
        {pttFloat, -1.5e10f},     {pttInt64, -1234567890123.0},
        {pttQWord, 1e19},         {pttDouble, 3.141592653589793},
    };
    for (const TypeValue& c : cases) {
        // OnBits ignores the flags, so the bit layout is checked once per combination as well.
        for (std::uint8_t swaps = 0; swaps < 8; ++swaps) {
            for (const TTagValueLayout& layout : {OnRegisters(c.type, swaps), OnBits(c.type)}) {
                const std::uint8_t tagBits = TagTypeBits(c.type, layout.ItemBits);
                // The buffer is sized to exactly one value's items, such as 4 registers or 64 bits
                // for a Double; too short a buffer would make EncodeTagValues throw.
                const auto items = ProtocolItemSpan(tagBits, layout.ItemBits, 0, 1).Count;
                const TArrayOfDouble raw = EncodeTagValues(
                    layout, {c.value}, 0, TArrayOfDouble(static_cast<std::size_t>(items), 0.0));
                const TArrayOfDouble back = DecodeTagValues(layout, raw, 0);
                ASSERT_FALSE(back.empty());
                EXPECT_EQ(back[0], c.value) << "type " << int(c.type) << " swaps " << int(swaps)
                                            << " item bits " << int(layout.ItemBits);
            }
        }
    }
}

} // namespace
} // namespace korvinta
