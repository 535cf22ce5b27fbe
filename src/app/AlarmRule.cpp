/*
 * Works out one cycle's alarm causes from the controller parameters and the AlarmMode mask. It
 * then turns them into mask bits and operator texts, or, through AlarmPresent, only into whether
 * any cause exists.
 */
#include "app/AlarmRule.h"

#include "app/ControllerTexts.h"

#include <algorithm>

namespace korvinta {
namespace {

std::vector<int> FaultyConditioners(const TSRCParams& params, std::uint16_t alarmMode) {
    std::vector<int> faulty;
    // Conditioners are indexed from 1. The count is capped at MaxConditioners even when the
    // controller reports more.
    const int count = std::min<int>(params.ConditionerCount, MaxConditioners);
    for (int n = 1; n <= count; ++n) {
        // Negative codes count as faults too.
        if (static_cast<std::uint32_t>(params.Conditioners[n].UnitState) > 1 &&
            (alarmMode & ConditionerAlarmBit(n)) != 0) {
            faulty.push_back(n);
        }
    }
    return faulty;
}

std::optional<std::int16_t> OverTemperature(const TSRCParams& params, std::uint16_t alarmMode) {
    if ((alarmMode & LimitTemperatureAlarmBit) == 0) {
        return std::nullopt;
    }
    std::int16_t temperature = 0;
    switch (params.SensorMode) {
    case 0: // both in use: the external one is compared
    case 1:
        temperature = params.ExternalTemperature;
        break;
    case 2:
        temperature = params.InternalTemperature;
        break;
    // Any other sensor mode leaves no temperature to compare, so it gives no over-temperature
    // cause.
    default:
        return std::nullopt;
    }
    // Strictly above: with limit 40, a reading of 40 gives no cause and 41 gives 41.
    if (temperature > params.LimitTemperature) {
        return temperature;
    }
    return std::nullopt;
}

} // namespace

TAlarmCauses FindAlarmCauses(const TSRCParams& params, std::uint16_t alarmMode) {
    return {FaultyConditioners(params, alarmMode), OverTemperature(params, alarmMode)};
}

std::uint16_t TAlarmCauses::Mask() const {
    // Example: faulty conditioners 2 and 3 with the limit exceeded give 2 | 4 | 512 = 518.
    std::uint16_t mask = OverTemperature ? LimitTemperatureAlarmBit : 0;
    for (int n : FaultyConditioners) {
        mask |= ConditionerAlarmBit(n);
    }
    return mask;
}

bool AlarmPresent(const TSRCParams& params, std::uint16_t alarmMode) {
    return FindAlarmCauses(params, alarmMode).Any();
}

std::vector<std::string> AlarmCauseTexts(const TAlarmCauses& causes) {
    std::vector<std::string> texts;
    for (int n : causes.FaultyConditioners) {
        texts.push_back("Авария: кондиционер " + std::to_string(n));
    }
    if (causes.OverTemperature) {
        texts.push_back("Превышение предельной температуры: " +
                        TemperatureText(*causes.OverTemperature));
    }
    return texts;
}

std::string JoinedTexts(const std::vector<std::string>& texts, std::string_view separator) {
    std::string joined;
    for (const std::string& text : texts) {
        // The separator goes only between texts, so an empty list gives an empty string.
        if (!joined.empty()) {
            joined += separator;
        }
        joined += text;
    }
    return joined;
}

} // namespace korvinta
