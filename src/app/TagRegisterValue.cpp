/*
 * Converts a tag's double to a register value by formatting it with FloatToStr and parsing the
 * whole text as a decimal integer, so any text that is not a plain whole number gives 0.
 */
#include "app/TagRegisterValue.h"

#include "tags/ValueFormat.h"

#include <charconv>
#include <string>

namespace korvinta {
namespace {

// The whole text as a decimal integer of type T, else fallback.
template <class T> T TextToInteger(const std::string& text, T fallback) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    // Example: "42" gives 42. "42.5" stops at the dot, so next is not end and the fallback is
    // returned; an out-of-range number also gives the fallback.
    return error == std::errc() && next == end ? value : fallback;
}

} // namespace

std::int16_t TagRegisterValue(double tagValue) {
    const auto whole = TextToInteger<std::int32_t>(FloatToStr(tagValue), 0);
    // Going through uint16_t keeps the low 16 bits: 65535 becomes -1, and 70000 becomes 4464.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
}

std::uint16_t TagRegisterWord(double tagValue) {
    // The 64-bit parse accepts values beyond 32 bits, and the cast keeps their low 16 bits, so
    // 65536 gives 0.
    return static_cast<std::uint16_t>(TextToInteger<std::int64_t>(FloatToStr(tagValue), 0));
}

} // namespace korvinta
