#pragma once

// Whether a polling cycle calls for the alarm sound.

#include "app/SRCParams.h"

#include <cstdint>

namespace korvinta {

// Causes in the AlarmMode mask: a fault of air conditioner n (1..9), the limit temperature.
constexpr std::uint16_t ConditionerAlarmBit(int n) {
    return static_cast<std::uint16_t>(1u << (n - 1));
}
constexpr std::uint16_t LimitTemperatureAlarmBit = 512;

// True when an air conditioner within ConditionerCount whose cause is chosen is anything but off
// or on, or, with the limit chosen, the sensor in use is above the limit.
bool AlarmPresent(const TSRCParams& params, std::uint16_t alarmMode);

} // namespace korvinta
