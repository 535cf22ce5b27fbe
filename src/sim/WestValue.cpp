/*
 * Converts West values between the struct and their five-character field, and parses command text
 * into a value. Field and FromField share the last character's code: the decimal places, plus five
 * when negative.
 */
#include "sim/WestValue.h"

namespace korvinta {

namespace {

// Less-than, two question marks, greater-than (written apart so it is no trigraph).
constexpr std::string_view NoValue = "<?"
                                     "?>";
constexpr int MaxDecimals = 3;
constexpr int NegativeCodes = 5;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string WestValue::Field() const {
    std::string field;
    if (present) {
        // Adding 10000 and dropping the first character pads to four digits: 246 becomes 10246,
        // then 0246.
        field = std::to_string(10000 + digits).substr(1);
    } else {
        field = NoValue;
    }
    // For -0.4 (digits 4, one decimal, negative) the code is 1 + 5 = 6, giving the field 00046.
    const int code = decimals + (negative ? NegativeCodes : 0);
    field.push_back(static_cast<char>('0' + code));
    return field;
}

std::optional<WestValue> WestValue::FromField(std::string_view field) {
    if (field.size() != 5) {
        return std::nullopt;
    }
    WestValue value;
    for (int i = 0; i < 5; ++i) {
        if (!IsDigit(field[static_cast<std::size_t>(i)])) {
            return std::nullopt;
        }
    }
    const int code = field[4] - '0';
    // Codes 4 and 9 would mean four decimals, beyond the three a value may have.
    if (code % NegativeCodes == 4) {
        return std::nullopt;
    }
    value.digits = static_cast<std::uint16_t>((field[0] - '0') * 1000 + (field[1] - '0') * 100 +
                                              (field[2] - '0') * 10 + (field[3] - '0'));
    value.negative = code >= NegativeCodes;
    value.decimals = static_cast<std::uint8_t>(code % NegativeCodes);
    return value;
}

std::optional<WestValue> WestValue::FromText(std::string_view text) {
    WestValue value;
    if (text == "none") {
        value.present = false;
        return value;
    }
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        value.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int digits = 0;
    bool point = false;
    bool any = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        // A second point fails the digit test, and so does a fourth digit after the point; leading
        // zeros simply fold in, so 0025 is 25.
        if (!IsDigit(c) || (point && value.decimals == MaxDecimals)) {
            return std::nullopt;
        }
        digits = digits * 10 + (c - '0');
        any = true;
        // Checked after each digit, so 12345 or 99.999 is refused as soon as the number passes
        // 9999.
        if (digits > 9999) {
            return std::nullopt;
        }
        if (point) {
            ++value.decimals;
        }
    }
    // A lone sign or a lone point gives no digit and is refused.
    if (!any) {
        return std::nullopt;
    }
    value.digits = static_cast<std::uint16_t>(digits);
    return value;
}

} // namespace korvinta
