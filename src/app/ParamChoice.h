#pragma once

// What the parameter dialog edits: the controller's switching period and limit temperature.

#include "app/ThreadMessage.h"

#include <array>
#include <optional>
#include <string_view>

namespace korvinta {

// What the dialog lets the operator choose: 0 to 23 hours, 20 to 40 °C.
constexpr int MaxPeriodHours = 23;
constexpr int MinLimitTemperature = 20;
constexpr int MaxLimitTemperature = 40;

// The items of the dialog's minute list; item n stands for n × 10 minutes.
constexpr std::array<std::string_view, 6> MinuteItems{"00", "10", "20", "30", "40", "50"};

// A switching period as whole hours and an item of the minute list.
struct TSwitchingPeriodFields {
    int Hours = 0;
    int MinutesItem = 0;

    bool operator==(const TSwitchingPeriodFields&) const = default;
};

// The fields for a period in minutes: the hours, and the minute item whose text is the
// remaining minutes in decimal, or "00" when no item has that text (35 minutes show as "00").
TSwitchingPeriodFields SwitchingPeriodFields(int minutes);

// The period in minutes the fields stand for.
int SwitchingPeriodMinutes(const TSwitchingPeriodFields& fields);

// The shortest period is 10 minutes: 0 hours "00" becomes 0 hours "10"; anything else stays.
TSwitchingPeriodFields WithTenMinuteMinimum(TSwitchingPeriodFields fields);

// The fields for a period in minutes that the dialog can set exactly (10 minutes to 23 h 50 min,
// whole items of the minute list); nothing for any other.
std::optional<TSwitchingPeriodFields> PeriodChoice(int minutes);
// Whether the dialog can set this limit temperature.
bool LimitChoice(int celsius);

// The register write of the switching period (the ten-minute minimum applied) and of the limit.
TThreadMessage PeriodWrite(const TSwitchingPeriodFields& period);
TThreadMessage LimitWrite(int limitingTemperature);

// The two register writes of one apply, in the order they are posted: the switching period
// (the ten-minute minimum applied, since the dialog may be confirmed without leaving its
// fields), then the limit temperature.
std::array<TThreadMessage, 2> ParameterWrites(const TSwitchingPeriodFields& period,
                                              int limitingTemperature);

} // namespace korvinta
