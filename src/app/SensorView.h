#pragma once

// What the main window shows of the two temperature sensors for one polling cycle.

#include "app/Colours.h"
#include "app/SRCParams.h"

#include <optional>
#include <string>

namespace korvinta {

struct TSensorLabel {
    std::string Caption; // empty when the sensor is not in use
    std::optional<TRgb> Colour;
};

struct TSensorView {
    TSensorLabel Internal;
    TSensorLabel External;
};

// SensorMode 0 shows both (the internal one grey, the external one judged against the limit),
// 1 only the external sensor, 2 only the internal one; a value above the limit is red, at or
// below it green.
TSensorView SensorView(const TSRCParams& params);

} // namespace korvinta
