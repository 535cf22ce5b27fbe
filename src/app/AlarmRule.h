#pragma once

// Whether a polling cycle calls for the alarm, and for which causes.

#include "app/SRCParams.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvinta {

// Causes in the AlarmMode mask: a fault of air conditioner n (1..9), the limit temperature.
constexpr std::uint16_t ConditionerAlarmBit(int n) {
    return static_cast<std::uint16_t>(1u << (n - 1));
}
constexpr std::uint16_t LimitTemperatureAlarmBit = 512;

// The chosen causes present in one cycle.
struct TAlarmCauses {
    std::vector<int> FaultyConditioners;         // numbers 1..9, ascending
    std::optional<std::int16_t> OverTemperature; // the sensor in use, when above the limit

    bool Any() const { return !FaultyConditioners.empty() || OverTemperature.has_value(); }
    // The causes as AlarmMode bits.
    std::uint16_t Mask() const;
};

// Air conditioners within ConditionerCount whose cause is chosen and that are anything but off
// or on, and, with the limit chosen, the sensor in use when it is above the limit.
TAlarmCauses FindAlarmCauses(const TSRCParams& params, std::uint16_t alarmMode);

// True when FindAlarmCauses finds any cause.
bool AlarmPresent(const TSRCParams& params, std::uint16_t alarmMode);

// The causes as the window names them: "Авария: кондиционер 2", then
// "Превышение предельной температуры: 42 °C".
std::vector<std::string> AlarmCauseTexts(const TAlarmCauses& causes);

// The cause texts in one line or list, with `separator` between them.
std::string JoinedTexts(const std::vector<std::string>& texts, std::string_view separator);

} // namespace korvinta
