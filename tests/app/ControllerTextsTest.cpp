/*
 * Tests the controller text helpers. They format minutes as days, hours and minutes, temperatures
 * with the degree sign, and the firmware version in hex.
 */
#include "app/ControllerTexts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace korvinta {
namespace {

TEST(ControllerTexts, FormatDuration) {
    // Hours and minutes appear only from 60 minutes on, and days only from 1440.
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0, "0 мин"},
        {59, "59 мин"},
        {60, "1 ч 0 мин"},
        {150, "2 ч 30 мин"},
        {1439, "23 ч 59 мин"},
        {1440, "1 д 0 ч 0 мин"},
        {1500, "1 д 1 ч 0 мин"},
        {10 * 1440 + 61, "10 д 1 ч 1 мин"},
        {std::numeric_limits<std::uint32_t>::max(), "2982616 д 4 ч 15 мин"},
    };
    for (const auto& [minutes, text] : cases) {
        EXPECT_EQ(FormatDuration(minutes), text) << minutes;
    }
}

TEST(ControllerTexts, TemperatureText) {
    EXPECT_EQ(TemperatureText(24), "24 °C");
    EXPECT_EQ(TemperatureText(0), "0 °C");
    EXPECT_EQ(TemperatureText(-5), "-5 °C");
    // Byte for byte: the degree sign is U+00B0 in UTF-8.
    EXPECT_EQ(TemperatureText(1), "1 \xC2\xB0"
                                  "C");
}

TEST(ControllerTexts, FirmwareVersionText) {
    // At least four hex digits, and more when the value needs them: 0x12345 shows five, and -1
    // shows eight.
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0x0102, "Версия ПО СРК: 0102"}, {0, "Версия ПО СРК: 0000"},
        {0xABCD, "Версия ПО СРК: ABCD"}, {0x12345, "Версия ПО СРК: 12345"},
        {-1, "Версия ПО СРК: FFFFFFFF"}, // register 0xFFFF sign-extended
    };
    for (const auto& [version, text] : cases) {
        EXPECT_EQ(FirmwareVersionText(version), text) << version;
    }
}

} // namespace
} // namespace korvinta
