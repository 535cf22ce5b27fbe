#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvinta {

// A whole number written in decimal, or in hexadecimal after 0x, within [min, max]; nothing when
// the text is not such a number.
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t min, std::int64_t max);

// A decimal number such as 2.5 or -40, within [min, max].
std::optional<double> ParseDecimal(std::string_view text, double min, double max);

} // namespace korvinta
