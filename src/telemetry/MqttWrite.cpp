/*
 * Checks a parameter write received as MQTT text and turns it into a register write or a refusal
 * for the operator. The payload is read as a whole number, then judged by the same choice
 * functions the dialog uses, PeriodChoice and LimitChoice. The result always names the parameter
 * and holds either a message or a refusal.
 */
#include "telemetry/MqttWrite.h"

#include "app/ParamChoice.h"

#include <charconv>
#include <string_view>

namespace korvinta {
namespace {

// Example: "  40\r\n" is trimmed to "40", giving 40. Text that is empty or all blanks gives
// nothing. "40m" gives nothing, because from_chars stops before the end. A value out of int range
// also gives nothing.
std::optional<int> WholeNumber(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, last - first + 1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

TMqttWrite CheckMqttWrite(const std::string& parameter, const std::string& payload) {
    TMqttWrite write{parameter, std::nullopt, {}};
    const std::optional<int> value = WholeNumber(payload);
    if (parameter == "period") {
        // A missing or unparsable number takes the refusal branch, and so does a number
        // PeriodChoice rejects.
        if (const auto fields = value ? PeriodChoice(*value) : std::nullopt) {
            write.Message = PeriodWrite(*fields);
        } else {
            write.Refusal = "период переключения задаётся в минутах, кратных 10, от 10 до " +
                            std::to_string(SwitchingPeriodMinutes(
                                {MaxPeriodHours, int(MinuteItems.size()) - 1}));
        }
    } else if (parameter == "limit") {
        if (value && LimitChoice(*value)) {
            write.Message = LimitWrite(*value);
        } else {
            write.Refusal = "предельная температура задаётся целым числом от " +
                            std::to_string(MinLimitTemperature) + " до " +
                            std::to_string(MaxLimitTemperature) + " °C";
        }
    } else {
        // Any parameter name other than the two known ones is refused.
        write.Refusal = "нет такого параметра";
    }
    return write;
}

} // namespace korvinta
