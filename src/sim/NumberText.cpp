/*
 * Parses numbers typed on the command channel without depending on the locale. Integers take an
 * optional leading minus and a 0x prefix, and decimals use fixed notation. Each result is checked
 * against an inclusive range, and any failure, leftover character or out-of-range value gives
 * nothing.
 */
#include "sim/NumberText.h"

#include <charconv>
#include <cmath>

namespace korvinta {

std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t min,
                                         std::int64_t max) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // Exactly "0x" is not treated as hex. It parses as decimal 0, stops at x and is rejected.
    // "-0x10" gives -16.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, magnitude, base);
    // The magnitude is capped at 2^62 so that negating and converting it stays within int64. The
    // unsigned parse refuses a second minus or a plus sign.
    if (text.empty() || error != std::errc() || next != end || magnitude > (1ULL << 62)) {
        return std::nullopt;
    }
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseDecimal(std::string_view text, double min, double max) {
    double value = 0;
    const char* end = text.data() + text.size();
    // Fixed notation does not read exponents, so "1e3" stops at e and is rejected. The isfinite
    // check rejects infinity and NaN.
    const auto [next, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || next != end || !std::isfinite(value) ||
        value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

} // namespace korvinta
