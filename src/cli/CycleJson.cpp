#include "cli/CycleJson.h"

#include "app/AlarmRule.h"
#include "app/ConditionerTexts.h"
#include "app/ControllerTexts.h"
#include "app/RegisterMap.h"
#include "platform/Exception.h"

namespace korvinta {

nlohmann::ordered_json ConditionerJson(const TConditioner& conditioner) {
    nlohmann::ordered_json json;
    json["UnitState"] = conditioner.UnitState;
    json["Mode"] = conditioner.Mode;
    json["FanSpeed"] = conditioner.FanSpeed;
    json["SetTemperature"] = conditioner.SetTemperature;
    json["ErrorCode"] = conditioner.ErrorCode;
    json["UnitAddress"] = conditioner.UnitAddress;
    json["ErrorCodeStyle"] = conditioner.ErrorCodeStyle;
    json["RunningTime"] = conditioner.RunningTime;
    json["StateText"] = StateText(conditioner);
    json["ModeText"] = ModeText(conditioner);
    json["FanSpeedText"] = FanSpeedText(conditioner);
    try {
        json["SetTemperatureText"] = SetTemperatureText(conditioner);
    } catch (const Exception&) {
        json["SetTemperatureText"] = nullptr;
    }
    json["ErrorCodeText"] = ErrorCodeText(conditioner);
    json["RunningTimeText"] = RunningTimeText(conditioner);
    return json;
}

nlohmann::ordered_json CycleJson(const TSRCParams& params, std::uint16_t alarmMode) {
    nlohmann::ordered_json json;
    json["State"] = params.State;
    json["ConditionerCount"] = params.ConditionerCount;
    json["LimitTemperature"] = params.LimitTemperature;
    json["Register11"] = params.Register11;
    json["SwitchPeriod"] = params.SwitchPeriod;
    json["InternalTemperature"] = params.InternalTemperature;
    json["ExternalTemperature"] = params.ExternalTemperature;
    json["Register43"] = params.Register43;
    json["FirmwareVersion"] = params.FirmwareVersion;
    json["SensorMode"] = params.SensorMode;
    // The minutes as the window takes them: a negative period turns into a huge unsigned one.
    json["SwitchPeriodText"] =
        FormatDuration(static_cast<std::uint32_t>(std::int32_t{params.SwitchPeriod}));
    json["LimitTemperatureText"] = TemperatureText(params.LimitTemperature);
    json["FirmwareVersionText"] = FirmwareVersionText(params.FirmwareVersion);
    json["Alarm"] = AlarmPresent(params, alarmMode);
    nlohmann::ordered_json conditioners = nlohmann::ordered_json::array();
    for (int n = 1; n <= MaxConditioners; ++n) {
        conditioners.push_back(ConditionerJson(params.Conditioners[n]));
    }
    json["Conditioners"] = std::move(conditioners);
    return json;
}

} // namespace korvinta

namespace korvinta {

nlohmann::ordered_json FailureJson(const TCycleFailure& failure) {
    nlohmann::ordered_json json;
    json["register"] = failure.Register;
    json["cause"] = FailureCauseKey(failure.Failure.Cause);
    if (failure.Failure.Cause == fcException) {
        json["exception"] = failure.Failure.ExceptionCode;
        json["name"] = ModbusExceptionName(failure.Failure.ExceptionCode);
    }
    if (failure.Failure.Cause == fcPortError) {
        json["reason"] = failure.Failure.OSErrorMessage;
    }
    return json;
}

} // namespace korvinta
