#pragma once

// Texts of the controller's own values, as the main window shows them.

#include <cstdint>
#include <string>

namespace korvinta {

// Minutes as "59 мин", "2 ч 30 мин" or "1 д 1 ч 0 мин" (zero parts are written).
std::string FormatDuration(std::uint32_t minutes);

// A temperature in °C: "24 °C".
std::string TemperatureText(std::int32_t celsius);

// "Версия ПО СРК: " and the version in upper-case hexadecimal, at least four digits.
std::string FirmwareVersionText(std::int32_t version);

} // namespace korvinta
