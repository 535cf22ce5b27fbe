/*
 * Checks the Home Assistant discovery messages that DiscoveryConfigs builds for one site, each a
 * topic and a JSON payload, with writes off and on.
 */
#include "telemetry/DiscoveryConfigs.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <set>

namespace korvinta {
namespace {

using nlohmann::json;

TEST(DiscoveryConfigs, EveryValueOfTheSiteWithItsAvailability) {
    // The device identifier turns the site's dot into an underscore, korvinta_north_1, while the
    // state and status topics keep north.1 as given.
    const std::vector<TDiscoveryConfig> configs = DiscoveryConfigs("north.1", false);
    std::set<std::string> topics;
    for (const TDiscoveryConfig& config : configs) {
        topics.insert(config.Topic);
        const json payload = json::parse(config.Payload);
        EXPECT_EQ(payload["state_topic"], "korvinta/north.1/state") << config.Topic;
        EXPECT_EQ(payload["availability_topic"], "korvinta/north.1/status");
        EXPECT_EQ(payload["payload_available"], "online");
        EXPECT_EQ(payload["payload_not_available"], "offline");
        EXPECT_EQ(payload["device"]["identifiers"], json::array({"korvinta_north_1"}));
        EXPECT_NE(payload["value_template"].get<std::string>().find("value_json.record."),
                  std::string::npos)
            << config.Topic;
        EXPECT_FALSE(payload.contains("command_topic")) << config.Topic;
    }
    // With writes off there are 14 entities: four sensors, nine conditioners and one alarm binary
    // sensor, none with a command topic.
    std::set<std::string> expected = {
        "homeassistant/sensor/korvinta_north_1/internal_temperature/config",
        "homeassistant/sensor/korvinta_north_1/external_temperature/config",
        "homeassistant/sensor/korvinta_north_1/limit_temperature/config",
        "homeassistant/sensor/korvinta_north_1/switch_period/config",
        "homeassistant/binary_sensor/korvinta_north_1/alarm/config",
    };
    for (int n = 1; n <= 9; ++n) {
        expected.insert("homeassistant/sensor/korvinta_north_1/conditioner_" + std::to_string(n) +
                        "/config");
    }
    EXPECT_EQ(topics, expected);
    EXPECT_EQ(configs.size(), expected.size());
}

TEST(DiscoveryConfigs, WithWritesTheLimitAndThePeriodCanBeSetInTheDialogsRange) {
    std::vector<json> numbers;
    for (const TDiscoveryConfig& config : DiscoveryConfigs("s", true)) {
        if (config.Topic.starts_with("homeassistant/number/")) {
            numbers.push_back(json::parse(config.Payload));
        }
    }
    // With writes on there are exactly two number entities, limit first and period second, whose
    // min, max and step bound what may be sent on their command topics.
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0]["command_topic"], "korvinta/s/set/limit");
    EXPECT_EQ(numbers[0]["min"], 20);
    EXPECT_EQ(numbers[0]["max"], 40);
    EXPECT_EQ(numbers[1]["command_topic"], "korvinta/s/set/period");
    EXPECT_EQ(numbers[1]["min"], 10);
    EXPECT_EQ(numbers[1]["max"], 1430);
    EXPECT_EQ(numbers[1]["step"], 10);
}

} // namespace
} // namespace korvinta
