#pragma once

// The retained configurations by which the most used home and building automation hub (Home
// Assistant's MQTT discovery) finds a site's values on its own:
// homeassistant/<component>/korvinta_<site>/<object>/config. Every value is read from the
// site's state topic and is available while its status topic says "online".

#include <string>
#include <vector>

namespace korvinta {

struct TDiscoveryConfig {
    std::string Topic;
    std::string Payload; // JSON
};

// Both sensors, the limit, the period, each air conditioner's state and the alarm. With writes
// allowed, the limit and the period are numbers the hub can set through the site's set topics.
std::vector<TDiscoveryConfig> DiscoveryConfigs(const std::string& site, bool writes);

} // namespace korvinta
