/*
 * Turns one conditioner's raw codes into the texts shown for it. State, address and running time
 * always give text, and so does any non-zero error code. Mode, fan speed and set temperature are
 * blank unless UnitState is exactly 1, and each also hides itself in modes where it means nothing.
 * Codes that no rule knows fall back to hexadecimal digits, so an unknown value still shows
 * instead of a blank.
 */
#include "app/ConditionerTexts.h"

#include "app/ControllerTexts.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace korvinta {
namespace {

constexpr std::int32_t StateOn = 1;
constexpr std::int32_t ModeFan = 129;
constexpr std::int32_t ModeDry = 130;

// Prints the bits as unsigned, so -1 gives "FFFFFFFF" and 300 gives "0000012C". Nine chars hold
// the eight digits and the terminator.
std::string Hex8(std::int32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<std::uint32_t>(value));
    return digits;
}

// Two digits of one byte: 0xA5 gives "A5".
std::string Hex2(std::uint8_t value) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", value);
    return digits;
}

// The controller's seven-segment alphabets for the two digits of a code.
std::string SegmentCode(std::uint8_t code) {
    static constexpr char First[] = "0ACEHFJLPUM34567";
    static constexpr char Second[] = "0123456789AHCJEF";
    // The high nibble indexes First and the low nibble indexes Second, and each table has sixteen
    // entries, so every byte yields exactly two characters: 0x3A takes First[3] and Second[10].
    return {First[code >> 4], Second[code & 0x0F]};
}

// Error codes that the controller names "E" and one more character.
const char* ECode(std::int32_t errorCode) {
    struct Entry {
        std::int32_t Code;
        const char* Text;
    };
    static constexpr Entry Table[] = {
        {6, "E1"},   {7, "E7"},   {14, "EJ"},  {55, "EM"},  {56, "EL"},  {57, "EC"},  {62, "EU"},
        {63, "E0"},  {79, "E3"},  {80, "Er"},  {88, "Ec"},  {91, "E2"},  {92, "Eo"},  {94, "Ed"},
        {102, "E4"}, {109, "E5"}, {111, "E9"}, {113, "EF"}, {115, "EP"}, {118, "EH"}, {119, "EA"},
        {120, "Et"}, {121, "EE"}, {125, "E6"}, {127, "E8"}};
    // Searches the table by the full error code. It returns null when the code is absent, so the
    // caller can fall back.
    const auto* entry = std::find_if(std::begin(Table), std::end(Table),
                                     [&](const Entry& e) { return e.Code == errorCode; });
    return entry == std::end(Table) ? nullptr : entry->Text;
}

} // namespace

std::string StateText(const TConditioner& conditioner) {
    switch (conditioner.UnitState) {
    case 0:
        return "Выключен";
    case 1:
        return "Включён";
    case 2:
        return "Ошибка";
    case 251:
    case 252:
        return "Ошибка управления";
    case 253:
    case 254:
        return "Ошибка связи";
    case 255:
        return "Нет связи";
    default:
        return Hex8(conditioner.UnitState);
    }
}

std::string ModeText(const TConditioner& conditioner) {
    // Only the on state (1) shows a mode. Faults and no-connection show nothing, even though Mode
    // may still hold the last value read.
    if (conditioner.UnitState != StateOn) {
        return {};
    }
    switch (conditioner.Mode) {
    case ModeFan:
        return "Вентиляция";
    case ModeDry:
        return "Осушка";
    case 132:
        return "Тепло";
    case 136:
        return "Холод";
    default:
        if (conditioner.Mode >= 145 && conditioner.Mode <= 152) {
            return "Авто";
        }
        return Hex8(conditioner.Mode);
    }
}

std::string FanSpeedText(const TConditioner& conditioner) {
    // Drying hides the fan speed, as does any state other than on.
    if (conditioner.UnitState != StateOn || conditioner.Mode == ModeDry) {
        return {};
    }
    switch (conditioner.FanSpeed) {
    case 1:
        return "Максимальная";
    case 2:
        return "Средняя";
    case 4:
        return "Минимальная";
    case 128:
        return "Авто";
    default:
        return Hex8(conditioner.FanSpeed);
    }
}

std::string SetTemperatureText(const TConditioner& conditioner) {
    if (conditioner.UnitState != StateOn || conditioner.Mode == ModeFan ||
        conditioner.Mode == ModeDry) {
        return {};
    }
    // Reads BCD through its hexadecimal spelling: 0x24 prints as "00000024", which strtol reads as
    // decimal 24. Any nibble above 9 leaves a letter and is rejected below. So does a negative
    // value, whose top digit is F.
    const std::string digits = Hex8(conditioner.SetTemperature);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw Exception("'" + digits + "' is not a valid integer value");
    }
    // Eight decimal digits always fit in 32 bits.
    return TemperatureText(static_cast<std::int32_t>(std::strtol(digits.c_str(), nullptr, 10)));
}

std::string ErrorCodeText(const TConditioner& conditioner) {
    if (conditioner.ErrorCode == 0) {
        return {};
    }
    // Only style '0', the segment styles and the fallback use just the low byte.
    const auto lowByte = static_cast<std::uint8_t>(conditioner.ErrorCode & 0xFF);
    switch (conditioner.ErrorCodeStyle) {
    case '0':
        return Hex2(lowByte);
    case '1':
    case '4':
    case '5':
    case '7':
    case '8':
        return SegmentCode(lowByte);
    default:
        // The lookup uses the whole code, not the low byte. So 262 (0x106) is not found, falls
        // back to Hex2 and shows "06".
        if (const char* text = ECode(conditioner.ErrorCode)) {
            return text;
        }
        return Hex2(lowByte);
    }
}

std::string UnitAddressText(const TConditioner& conditioner) {
    return std::to_string(conditioner.UnitAddress);
}

std::string RunningTimeText(const TConditioner& conditioner) {
    return FormatDuration(conditioner.RunningTime);
}

} // namespace korvinta
