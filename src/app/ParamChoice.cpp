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

std::array<TThreadMessage, 2> ParameterWrites(const TSwitchingPeriodFields& period,
                                              int limitingTemperature) {
    return {TThreadMessage{TModBusThread::WriteRegisterMessage, SwitchPeriodRegister,
                           SwitchingPeriodMinutes(WithTenMinuteMinimum(period))},
            TThreadMessage{TModBusThread::WriteRegisterMessage, LimitTemperatureRegister,
                           limitingTemperature}};
}

} // namespace korvinta
