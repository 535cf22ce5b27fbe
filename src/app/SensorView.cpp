/*
 * Chooses the caption and colour of each temperature sensor by the controller's sensor mode. A
 * sensor that the mode leaves out keeps its default view.
 */
#include "app/SensorView.h"

#include "app/ControllerTexts.h"

namespace korvinta {
namespace {

constexpr std::uint8_t BothSensors = 0;
constexpr std::uint8_t ExternalOnly = 1;
constexpr std::uint8_t InternalOnly = 2;

TRgb AgainstLimit(std::int16_t temperature, std::int16_t limit) {
    // The comparison is strict, so a temperature equal to the limit stays green. With a limit of
    // 30, a reading of 30 is green and 31 is red.
    return temperature > limit ? Red : Green;
}

} // namespace

TSensorView SensorView(const TSRCParams& params) {
    TSensorView view;
    if (params.SensorMode == BothSensors || params.SensorMode == InternalOnly) {
        view.Internal.Caption = TemperatureText(params.InternalTemperature);
        // In mode 0 only the external reading is compared with the limit, so the internal one is
        // shown grey.
        view.Internal.Colour =
            params.SensorMode == BothSensors
                ? Grey
                : AgainstLimit(params.InternalTemperature, params.LimitTemperature);
    }
    if (params.SensorMode == BothSensors || params.SensorMode == ExternalOnly) {
        view.External.Caption = TemperatureText(params.ExternalTemperature);
        view.External.Colour = AgainstLimit(params.ExternalTemperature, params.LimitTemperature);
    }
    return view;
}

} // namespace korvinta
