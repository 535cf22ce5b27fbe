/*
 * Formats the controller's own readings for display: a duration split into days, hours and
 * minutes, a temperature with its unit, and the firmware version in hexadecimal.
 */
#include "app/ControllerTexts.h"

#include <cstdio>

namespace korvinta {

std::string FormatDuration(std::uint32_t minutes) {
    if (minutes < 60) {
        return std::to_string(minutes) + " мин";
    }
    std::uint32_t hours = minutes / 60;
    const std::string rest = std::to_string(minutes % 60) + " мин";
    if (hours <= 23) {
        return std::to_string(hours) + " ч " + rest;
    }
    // Past 23 hours the hours split into days: 1500 minutes are 25 hours and 0 minutes, so "1 д 1
    // ч 0 мин".
    const std::uint32_t days = hours / 24;
    hours %= 24;
    return std::to_string(days) + " д " + std::to_string(hours) + " ч " + rest;
}

std::string TemperatureText(std::int32_t celsius) {
    return std::to_string(celsius) + " °C";
}

std::string FirmwareVersionText(std::int32_t version) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(version));
    return std::string("Версия ПО СРК: ") + digits;
}

} // namespace korvinta
