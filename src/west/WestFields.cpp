/*
 * Converts controller addresses and values to and from their fixed-width ASCII fields. An address
 * becomes two digits; a value becomes four digits and a code digit whose value modulo 5 gives the
 * decimal places and whose range, 0 to 3 or 5 to 8, gives the sign. EncodeValue picks or checks
 * the code, rounds, and gives up decimals when rounding overflows; DecodeValue reverses this and
 * reports the no-value marker and malformed fields.
 */
#include "west/WestFields.h"

#include "west/WestParameters.h"

#include <cmath>
#include <stdexcept>

namespace korvinta {
namespace {

// Four digits hold at most 9999, so every scaled value must stay below this.
constexpr double FieldLimit = 10000;
// Codes 0 to 3 carry positive values with that many decimals, 5 to 8 negative ones.
constexpr int NegativeCode = 5;

constexpr std::array<double, 4> PowersOfTen{1, 10, 100, 1000};

bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// Chooses the most decimals that fit four digits before rounding: 12.5 gives code 2 (1250), -250
// gives code 6 (one decimal, negative, 2500).
int AutomaticCode(double value) {
    if (value >= 1000) {
        return 0;
    }
    if (value >= 100) {
        return 1;
    }
    if (value >= 10) {
        return 2;
    }
    if (value >= 0) {
        return 3;
    }
    if (value <= -1000) {
        return 5;
    }
    if (value <= -100) {
        return 6;
    }
    if (value <= -10) {
        return 7;
    }
    return 8;
}

} // namespace

void EncodeAddress(std::uint8_t address, TWestAddressField& buffer) {
    if (!IsWestAddress(address)) {
        throw std::out_of_range("Out of bounds!");
    }
    // Example: address 7 becomes '0','7'; 42 becomes '4','2'.
    buffer[0] = static_cast<std::uint8_t>('0' + address / 10);
    buffer[1] = static_cast<std::uint8_t>('0' + address % 10);
}

TProtocolIOResult EncodeValue(double value, std::int32_t decimals, TWestValueField& field) {
    // Open bounds: 9999.5 passes here, gets code 0, rounds to 10000 and is refused in the loop.
    if (!(value > -FieldLimit && value < FieldLimit)) {
        return ioIllegalValue; // NaN included
    }
    const bool automatic = decimals == AutomaticDecimals;
    int code = 0;
    if (automatic) {
        code = AutomaticCode(value);
    } else {
        // Fixed decimals must fit before rounding: 12.5 with two decimals scales to 1250 and
        // passes, 123.4 with two scales to 12340 and is refused.
        if (decimals < 0 || decimals > 3 ||
            std::fabs(value) * PowersOfTen[static_cast<std::size_t>(decimals)] >= FieldLimit) {
            return ioIllegalValue;
        }
        // Negative values add 5 to the code, so -3.5 with one decimal gets code 6.
        code = value >= 0 ? decimals : NegativeCode + decimals;
    }
    for (;;) {
        const auto places = static_cast<std::size_t>(code % NegativeCode);
        const double digits = std::round(std::fabs(value) * PowersOfTen[places]);
        if (digits < FieldLimit) {
            auto n = static_cast<int>(digits);
            // Fills the digits from the right with leading zeros: 35 becomes '0','0','3','5'.
            for (int i = 3; i >= 0; --i) {
                field[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('0' + n % 10);
                n /= 10;
            }
            field[4] = static_cast<std::uint8_t>('0' + code);
            return ioOk;
        }
        // Rounding carried into a fifth digit (9.9996 with three decimals): the digits would be
        // cut to the wrong value. Automatic decimals give up one place; fixed ones cannot.
        if (!automatic || places == 0) {
            return ioIllegalValue;
        }
        // One code lower is one decimal fewer with the same sign: 9.9996 at code 3 rounds to
        // 10000, at code 2 to 1000, sent as 10.00.
        --code;
    }
}

bool IsNoValueMarker(std::span<const std::uint8_t, 4> digits) {
    return digits[0] == '<' && digits[1] == '?' && digits[2] == '?' && digits[3] == '>';
}

TWestValue DecodeValue(std::span<const std::uint8_t, 5> field) {
    // The marker is checked first, since its characters are not digits and would otherwise give
    // ioCommError.
    if (IsNoValueMarker(field.first<4>())) {
        return {0, 0, ioIllegalValue};
    }
    for (std::uint8_t c : field) {
        if (!IsDigit(c)) {
            return {0, 0, ioCommError};
        }
    }
    int n = 0;
    for (std::uint8_t c : field.first<4>()) {
        n = n * 10 + (c - '0');
    }
    const int code = field[4] - '0';
    // Codes 4 and 9 would mean four decimal places, beyond the power table.
    if (code == 4 || code == 9) {
        return {0, 0, ioCommError};
    }
    const auto places = static_cast<std::size_t>(code % NegativeCode);
    // Example: digits 1250 with code 7 give 1250 / 100 = 12.5, negated to -12.5 with two places.
    const double magnitude = n / PowersOfTen[places];
    return {code >= NegativeCode ? -magnitude : magnitude, static_cast<std::uint8_t>(places), ioOk};
}

} // namespace korvinta
