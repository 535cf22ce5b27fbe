/*
 * Builds one discovery message for each value of a site. A list of objects is filled first, each
 * with a component, an id, a name, a template and extra keys. Each object then becomes a JSON
 * payload that shares the device, the state topic and the status topic, with its extra keys laid
 * over the common ones. With writes, the limit and the period are numbers with a command topic and
 * bounds; without writes they are plain sensors.
 */
#include "telemetry/DiscoveryConfigs.h"

#include "app/ParamChoice.h"
#include "app/SRCParams.h"
#include "telemetry/SiteTopics.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace korvinta {
namespace {

// One value as the hub sees it; Extra is merged last, so its keys are added to the common ones or
// replace them.
struct TDiscoveredObject {
    std::string Component;
    std::string Id;
    std::string Name;
    std::string Value; // the template that reads it from the state
    nlohmann::ordered_json Extra;
};

} // namespace

std::vector<TDiscoveryConfig> DiscoveryConfigs(const std::string& site, bool writes) {
    const TSiteTopics topics(site);
    // The hub's object ids take letters, digits, '_' and '-' only.
    std::string node = "korvinta_" + site;
    // Site "plant.a" gives node "korvinta_plant_a", which is used in unique_id, object_id, the
    // device identifiers and the topic.
    std::replace(node.begin(), node.end(), '.', '_');
    const nlohmann::ordered_json celsius = {{"unit_of_measurement", "°C"},
                                            {"device_class", "temperature"}};

    std::vector<TDiscoveredObject> objects = {
        {"sensor", "internal_temperature", "Внутренняя температура",
         "{{ value_json.record.InternalTemperature }}", celsius},
        {"sensor", "external_temperature", "Наружная температура",
         "{{ value_json.record.ExternalTemperature }}", celsius},
    };
    // A copy of the temperature keys, so adding command keys below leaves the two sensors' keys
    // unchanged.
    nlohmann::ordered_json limit = celsius;
    nlohmann::ordered_json period = {{"unit_of_measurement", "min"}, {"device_class", "duration"}};
    if (writes) {
        limit.update({{"command_topic", topics.SetLimit},
                      {"min", MinLimitTemperature},
                      {"max", MaxLimitTemperature},
                      {"step", 1}});
        // The bounds are in minutes, worked out by SwitchingPeriodMinutes from pairs: the shortest
        // comes from the ten-minute minimum, the longest from MaxPeriodHours with the last
        // MinuteItems index, and the step is the minutes of the pair {0, 1}.
        period.update({{"command_topic", topics.SetPeriod},
                       {"min", SwitchingPeriodMinutes(WithTenMinuteMinimum({}))},
                       {"max", SwitchingPeriodMinutes(
                                   {MaxPeriodHours, static_cast<int>(MinuteItems.size()) - 1})},
                       {"step", SwitchingPeriodMinutes({0, 1})}});
    }
    const std::string numberOrSensor = writes ? "number" : "sensor";
    objects.push_back({numberOrSensor, "limit_temperature", "Предельная температура",
                       "{{ value_json.record.LimitTemperature }}", limit});
    objects.push_back({numberOrSensor, "switch_period", "Период переключения",
                       "{{ value_json.record.SwitchPeriod }}", period});
    // One sensor for every possible air conditioner, numbered from 1, reading the zero-based
    // array: conditioner 1 reads Conditioners[0].
    for (int n = 1; n <= MaxConditioners; ++n) {
        objects.push_back(
            {"sensor", "conditioner_" + std::to_string(n), "Кондиционер " + std::to_string(n),
             "{{ value_json.record.Conditioners[" + std::to_string(n - 1) + "].StateText }}",
             nlohmann::ordered_json::object()});
    }
    // The template maps the record's Alarm to ON or OFF, the payloads a binary_sensor expects by
    // default.
    objects.push_back({"binary_sensor",
                       "alarm",
                       "Тревога",
                       "{{ 'ON' if value_json.record.Alarm else 'OFF' }}",
                       {{"device_class", "problem"}}});

    std::vector<TDiscoveryConfig> configs;
    for (const TDiscoveredObject& object : objects) {
        nlohmann::ordered_json config = {
            {"name", object.Name},
            {"unique_id", node + "_" + object.Id},
            {"object_id", node + "_" + object.Id},
            {"state_topic", topics.State},
            {"value_template", object.Value},
            {"availability_topic", topics.Status},
            {"payload_available", "online"},
            {"payload_not_available", "offline"},
            {"device", {{"identifiers", {node}}, {"name", "СРК " + site}, {"model", "СРК"}}},
        };
        // update replaces a common key of the same name and adds the others.
        config.update(object.Extra);
        // Component "number", node "korvinta_plant_a" and id "limit_temperature" give
        // "homeassistant/number/korvinta_plant_a/limit_temperature/config".
        configs.push_back(
            {"homeassistant/" + object.Component + "/" + node + "/" + object.Id + "/config",
             config.dump()});
    }
    return configs;
}

} // namespace korvinta
