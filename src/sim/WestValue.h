#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvinta {

// One value of a West controller as it travels: four digits and a code for the decimal places
// and the sign, or the marker for "no value".
struct WestValue {
    bool present = true;
    bool negative = false;
    std::uint16_t digits = 0;  // 0 to 9999
    std::uint8_t decimals = 0; // 0 to 3

    // The five characters of the value field.
    std::string Field() const;
    // A value field as received; nothing for codes 4 and 9 or characters other than digits.
    static std::optional<WestValue> FromField(std::string_view field);
    // Decimal text such as 25.5 or -3.70 (the decimals written are the decimals kept), or none.
    static std::optional<WestValue> FromText(std::string_view text);

    bool operator==(const WestValue&) const = default;
};

} // namespace korvinta
