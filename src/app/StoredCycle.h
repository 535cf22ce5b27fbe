#pragma once

// The fields of a polling cycle's record that history keeps: enough to redraw its temperatures
// and unit states. Which fields they are is written once, in RecordFields.h.

#include "app/RegisterMap.h"
#include "app/SRCParams.h"

#include <array>
#include <cstdint>

namespace korvinta {

struct TStoredCycle {
    std::uint8_t State = StateGood;
    std::uint8_t ConditionerCount = 0;
    std::int16_t LimitTemperature = 0;
    std::int16_t InternalTemperature = 0;
    std::int16_t ExternalTemperature = 0;
    std::uint8_t SensorMode = 0;
    std::int16_t SwitchPeriod = 0;
    std::int32_t FirmwareVersion = 0;
    std::array<std::int32_t, MaxConditioners> UnitStates{};

    bool operator==(const TStoredCycle&) const = default;
};

TStoredCycle StoredCycle(const TSRCParams& params);

// Whether an air conditioner within the cycle's count was at fault (anything but off or on, as
// the alarm counts faults).
bool CycleHasFault(const TStoredCycle& cycle);

} // namespace korvinta
