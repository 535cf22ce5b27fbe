#include "app/AlarmRule.h"

#include <algorithm>

namespace korvinta {
namespace {

bool ConditionerFault(const TSRCParams& params, std::uint16_t alarmMode) {
    const int count = std::min<int>(params.ConditionerCount, MaxConditioners);
    for (int n = 1; n <= count; ++n) {
        // Negative codes count as faults too.
        if (static_cast<std::uint32_t>(params.Conditioners[n].UnitState) > 1 &&
            (alarmMode & ConditionerAlarmBit(n)) != 0) {
            return true;
        }
    }
    return false;
}

bool LimitExceeded(const TSRCParams& params, std::uint16_t alarmMode) {
    if ((alarmMode & LimitTemperatureAlarmBit) == 0) {
        return false;
    }
    switch (params.SensorMode) {
    case 0: // both in use: the external one is compared
    case 1:
        return params.ExternalTemperature > params.LimitTemperature;
    case 2:
        return params.InternalTemperature > params.LimitTemperature;
    default:
        return false;
    }
}

} // namespace

bool AlarmPresent(const TSRCParams& params, std::uint16_t alarmMode) {
    return ConditionerFault(params, alarmMode) || LimitExceeded(params, alarmMode);
}

} // namespace korvinta
