// Which sensors the main window shows, and in which colour, for each sensor mode.

#include "app/SensorView.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

struct SensorCase {
    std::uint8_t Mode;
    std::int16_t Internal, External, Limit;
    const char* InternalText;
    std::optional<TRgb> InternalColour;
    const char* ExternalText;
    std::optional<TRgb> ExternalColour;
};

TEST(SensorViewTest, ModesAndColours) {
    const SensorCase cases[] = {
        // Both: the internal one grey whatever its value, the external one judged.
        {0, 50, 30, 40, "50 °C", Grey, "30 °C", Green},
        {0, 20, 41, 40, "20 °C", Grey, "41 °C", Red},
        // External only.
        {1, 50, 40, 40, "", std::nullopt, "40 °C", Green},
        // Internal only, judged against the limit; equal to the limit is green.
        {2, 40, 99, 40, "40 °C", Green, "", std::nullopt},
        {2, 41, 0, 40, "41 °C", Red, "", std::nullopt},
        {2, -5, 0, -10, "-5 °C", Red, "", std::nullopt},
        // A mode the controller does not define shows nothing.
        {3, 20, 20, 40, "", std::nullopt, "", std::nullopt},
    };
    for (const SensorCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Mode) + " " + std::to_string(c.Internal) + " " +
                     std::to_string(c.External));
        TSRCParams params;
        params.SensorMode = c.Mode;
        params.InternalTemperature = c.Internal;
        params.ExternalTemperature = c.External;
        params.LimitTemperature = c.Limit;
        const TSensorView view = SensorView(params);
        EXPECT_EQ(view.Internal.Caption, c.InternalText);
        EXPECT_EQ(view.Internal.Colour, c.InternalColour);
        EXPECT_EQ(view.External.Caption, c.ExternalText);
        EXPECT_EQ(view.External.Colour, c.ExternalColour);
    }
}

} // namespace
} // namespace korvinta
