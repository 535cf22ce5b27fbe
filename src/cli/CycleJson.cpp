/*
 * Turns a polling cycle, its air conditioners and a failed read into ordered JSON objects. The
 * cycle and conditioner objects hold the raw fields listed in RecordFields.h, in their order,
 * followed by the texts the window shows for them.
 */
#include "cli/CycleJson.h"

#include "app/AlarmRule.h"
#include "app/ConditionerTexts.h"
#include "app/ControllerTexts.h"
#include "app/RecordFields.h"
#include "app/RegisterMap.h"
#include "platform/Exception.h"

namespace korvinta {

nlohmann::ordered_json ConditionerJson(const TConditioner& conditioner) {
    nlohmann::ordered_json json;
    for (const TConditionerField& field : ConditionerFields) {
        // ordered_json keeps insertion order, so the raw fields come first as listed, then the
        // text fields.
        json[std::string(field.Name)] = field.Value(conditioner);
    }
    json["StateText"] = StateText(conditioner);
    json["ModeText"] = ModeText(conditioner);
    json["FanSpeedText"] = FanSpeedText(conditioner);
    // If SetTemperatureText throws Exception, the key holds JSON null instead of the whole cycle
    // failing.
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
    for (const TRecordField& field : RecordFields) {
        json[std::string(field.Name)] = field.Value(params);
    }
    // The minutes as the window takes them: a negative period turns into a huge unsigned one.
    json["SwitchPeriodText"] =
        FormatDuration(static_cast<std::uint32_t>(std::int32_t{params.SwitchPeriod}));
    json["LimitTemperatureText"] = TemperatureText(params.LimitTemperature);
    json["FirmwareVersionText"] = FirmwareVersionText(params.FirmwareVersion);
    // The alarm is judged against alarmMode, so the same record can give true or false depending
    // on which causes are enabled.
    json["Alarm"] = AlarmPresent(params, alarmMode);
    nlohmann::ordered_json conditioners = nlohmann::ordered_json::array();
    // All slots from 1 to MaxConditioners are listed, whatever ConditionerCount says.
    for (int n = 1; n <= MaxConditioners; ++n) {
        conditioners.push_back(ConditionerJson(params.Conditioners[n]));
    }
    json["Conditioners"] = std::move(conditioners);
    return json;
}

} // namespace korvinta

namespace korvinta {

// The keys here are lower case, unlike the record's field names.
nlohmann::ordered_json FailureJson(const TCycleFailure& failure) {
    nlohmann::ordered_json json;
    json["register"] = failure.Register;
    json["cause"] = FailureCauseKey(failure.Failure.Cause);
    // The exception code and its name appear only for a Modbus exception reply.
    if (failure.Failure.Cause == fcException) {
        json["exception"] = failure.Failure.ExceptionCode;
        json["name"] = ModbusExceptionName(failure.Failure.ExceptionCode);
    }
    // Only a port error carries the system's message.
    if (failure.Failure.Cause == fcPortError) {
        json["reason"] = failure.Failure.OSErrorMessage;
    }
    return json;
}

} // namespace korvinta
