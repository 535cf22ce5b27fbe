/*
 * Converts a switching period between minutes and the dialog's hours and minute-list item, and
 * checks which periods and limits the dialog can set. It also builds the register-write messages
 * that one apply posts to the polling thread, the period always with its ten-minute minimum.
 */
#include "app/ParamChoice.h"

#include "app/ModBusThread.h"
#include "app/RegisterMap.h"

#include <algorithm>
#include <string>

namespace korvinta {

namespace {

constexpr int MinutesPerItem = 10;

} // namespace

TSwitchingPeriodFields SwitchingPeriodFields(int minutes) {
    const std::string remainder = std::to_string(minutes % 60);
    const auto item = std::find(MinuteItems.begin(), MinuteItems.end(), remainder);
    // For example, 150 minutes give 2 hours and the remainder "30", which is item 3. 155 minutes
    // give the remainder "35", which matches no item, so item 0 is used.
    return {minutes / 60, item == MinuteItems.end() ? 0 : int(item - MinuteItems.begin())};
}

int SwitchingPeriodMinutes(const TSwitchingPeriodFields& fields) {
    return fields.Hours * 60 + fields.MinutesItem * MinutesPerItem;
}

TSwitchingPeriodFields WithTenMinuteMinimum(TSwitchingPeriodFields fields) {
    if (fields.Hours == 0 && fields.MinutesItem == 0) {
        fields.MinutesItem = 1;
    }
    return fields;
}

std::optional<TSwitchingPeriodFields> PeriodChoice(int minutes) {
    const TSwitchingPeriodFields fields = SwitchingPeriodFields(minutes);
    // The round trip rejects any value the fields cannot hold exactly. 35 minutes become 0 h item
    // 0, the minimum turns that into 10, and 10 ≠ 35. 0 minutes fail the same way. 1440 minutes
    // give 24 hours, which is above the limit.
    if (minutes < 0 || fields.Hours > MaxPeriodHours ||
        SwitchingPeriodMinutes(WithTenMinuteMinimum(fields)) != minutes) {
        return std::nullopt;
    }
    return fields;
}

bool LimitChoice(int celsius) {
    return celsius >= MinLimitTemperature && celsius <= MaxLimitTemperature;
}

TThreadMessage PeriodWrite(const TSwitchingPeriodFields& period) {
    return {TModBusThread::WriteRegisterMessage, SwitchPeriodRegister,
            SwitchingPeriodMinutes(WithTenMinuteMinimum(period))};
}

TThreadMessage LimitWrite(int limitingTemperature) {
    return {TModBusThread::WriteRegisterMessage, LimitTemperatureRegister, limitingTemperature};
}

std::array<TThreadMessage, 2> ParameterWrites(const TSwitchingPeriodFields& period,
                                              int limitingTemperature) {
    return {PeriodWrite(period), LimitWrite(limitingTemperature)};
}

} // namespace korvinta
