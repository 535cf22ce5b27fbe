#pragma once

#include "telemetry/MetricsState.h"

#include <string>

namespace korvinta {

// The Prometheus text exposition format (version 0.0.4) of a snapshot, every series labelled
// with the site. The controller's values appear once a cycle has been good; of the sensors only
// those the controller uses (its SensorMode). `site` is a valid site name, so labels need no
// escaping.
std::string MetricsText(const std::string& site, const TMetricsSnapshot& snapshot);

// The Content-Type of that text.
constexpr const char* MetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

} // namespace korvinta
