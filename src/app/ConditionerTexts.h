#pragma once

// Texts of one air conditioner's values, for its column in the main window and the journal.
// Codes the rules do not know are shown as eight upper-case hexadecimal digits (two's complement).

#include "app/Conditioner.h"

#include <string>

namespace korvinta {

// "Выключен", "Включён", "Ошибка", "Ошибка управления", "Ошибка связи", "Нет связи".
std::string StateText(const TConditioner& conditioner);

// Empty unless the unit is on.
std::string ModeText(const TConditioner& conditioner);

// Empty when the unit is not on or is drying.
std::string FanSpeedText(const TConditioner& conditioner);

// The BCD set temperature as "24 °C"; empty when the unit is not on, or only fans or dries.
// A letter among the hexadecimal digits raises korvinta::Exception.
std::string SetTemperatureText(const TConditioner& conditioner);

// Empty for no error; otherwise shown in the style ErrorCodeStyle selects.
std::string ErrorCodeText(const TConditioner& conditioner);

// The physical address in decimal.
std::string UnitAddressText(const TConditioner& conditioner);

// The running time through FormatDuration.
std::string RunningTimeText(const TConditioner& conditioner);

} // namespace korvinta
