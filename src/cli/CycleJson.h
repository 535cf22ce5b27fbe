#pragma once

// A polling cycle as korvinta-poll prints it.

#include "app/CycleFailure.h"
#include "app/SRCParams.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace korvinta {

// Every field of one air conditioner under its name in ConditionerFields, and its texts;
// SetTemperatureText is null when the set temperature is no decimal number.
nlohmann::ordered_json ConditionerJson(const TConditioner& conditioner);

// Every field of the record under its name in RecordFields, the controller's texts, the alarm
// decision with alarmMode, and all nine air conditioners.
nlohmann::ordered_json CycleJson(const TSRCParams& params, std::uint16_t alarmMode);

// {"register": 8, "cause": "timeout"}; an exception adds "exception" (its code) and "name", a
// port error "reason" (the system's).
nlohmann::ordered_json FailureJson(const TCycleFailure& failure);

} // namespace korvinta
