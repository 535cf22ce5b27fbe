/*
 * Checks CycleJson and ConditionerJson, which turn a polled record into an ordered JSON object:
 * the raw fields first under their own names, then derived texts, an alarm flag and the air
 * conditioners. Record builds the record all the tests share, with only the first air conditioner
 * slot filled in. Each test changes single fields of it to reach its case.
 */
#include "cli/CycleJson.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

// ordered_json keeps keys in insertion order, so this list lets a test check the order of the
// fields as well as their names.
std::vector<std::string> Keys(const nlohmann::ordered_json& json) {
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

TSRCParams Record() {
    TSRCParams params;
    params.State = 0;
    params.ConditionerCount = 2;
    params.LimitTemperature = 25;
    params.Register11 = 7;
    params.SwitchPeriod = 60;
    params.InternalTemperature = 22;
    params.ExternalTemperature = -3;
    params.Register43 = -2;
    params.FirmwareVersion = 0x0102;
    params.SensorMode = 0;
    // Slot 1 is the first air conditioner in the output: Conditioners[1] becomes JSON element 0
    // and Conditioners[9] element 8, so the output has nine entries.
    TConditioner& first = params.Conditioners[1];
    first.UnitState = 1;
    first.Mode = 136;
    first.FanSpeed = 2;
    // 0x24 reads as the decimal digits 2 and 4 and gives "24 °C". 0x2A has a digit above 9, so its
    // text is null.
    first.SetTemperature = 0x24;
    first.ErrorCode = 0;
    first.UnitAddress = 5;
    first.ErrorCodeStyle = 48;
    // 150 minutes are shown as "2 ч 30 мин".
    first.RunningTime = 150;
    return params;
}

TEST(CycleJson, EveryFieldUnderItsOwnNameWithTheTexts) {
    // 1023 has bits 0 to 9 set, so a fault of any air conditioner counts toward the alarm.
    const nlohmann::ordered_json json = CycleJson(Record(), 1023);
    EXPECT_EQ(Keys(json),
              (std::vector<std::string>{"State", "ConditionerCount", "LimitTemperature",
                                        "Register11", "SwitchPeriod", "InternalTemperature",
                                        "ExternalTemperature", "Register43", "FirmwareVersion",
                                        "SensorMode", "SwitchPeriodText", "LimitTemperatureText",
                                        "FirmwareVersionText", "Alarm", "Conditioners"}));
    EXPECT_EQ(json["State"], 0);
    EXPECT_EQ(json["ConditionerCount"], 2);
    EXPECT_EQ(json["LimitTemperature"], 25);
    EXPECT_EQ(json["Register11"], 7);
    EXPECT_EQ(json["SwitchPeriod"], 60);
    EXPECT_EQ(json["InternalTemperature"], 22);
    EXPECT_EQ(json["ExternalTemperature"], -3);
    EXPECT_EQ(json["Register43"], -2);
    // The raw number is 0x0102 = 258, while the text shows it as four hex digits, "0102".
    EXPECT_EQ(json["FirmwareVersion"], 258);
    EXPECT_EQ(json["SensorMode"], 0);
    EXPECT_EQ(json["SwitchPeriodText"], "1 ч 0 мин");
    EXPECT_EQ(json["LimitTemperatureText"], "25 °C");
    EXPECT_EQ(json["FirmwareVersionText"], "Версия ПО СРК: 0102");
    EXPECT_EQ(json["Alarm"], false);
    // Nine entries although ConditionerCount is 2: the list does not stop at the count.
    ASSERT_EQ(json["Conditioners"].size(), 9u);
}

TEST(CycleJson, AirConditionerFieldsAndTexts) {
    const nlohmann::ordered_json json = ConditionerJson(Record().Conditioners[1]);
    EXPECT_EQ(Keys(json),
              (std::vector<std::string>{"UnitState", "Mode", "FanSpeed", "SetTemperature",
                                        "ErrorCode", "UnitAddress", "ErrorCodeStyle", "RunningTime",
                                        "StateText", "ModeText", "FanSpeedText",
                                        "SetTemperatureText", "ErrorCodeText", "RunningTimeText"}));
    EXPECT_EQ(json["UnitState"], 1);
    EXPECT_EQ(json["Mode"], 136);
    EXPECT_EQ(json["FanSpeed"], 2);
    EXPECT_EQ(json["SetTemperature"], 0x24);
    EXPECT_EQ(json["ErrorCode"], 0);
    EXPECT_EQ(json["UnitAddress"], 5);
    EXPECT_EQ(json["ErrorCodeStyle"], 48);
    EXPECT_EQ(json["RunningTime"], 150);
    EXPECT_EQ(json["StateText"], "Включён");
    EXPECT_EQ(json["ModeText"], "Холод");
    EXPECT_EQ(json["FanSpeedText"], "Средняя");
    EXPECT_EQ(json["SetTemperatureText"], "24 °C");
    EXPECT_EQ(json["ErrorCodeText"], "");
    EXPECT_EQ(json["RunningTimeText"], "2 ч 30 мин");
}

TEST(CycleJson, AirConditionersInTheirOrderAlsoAboveTheCount) {
    TSRCParams params = Record();
    params.Conditioners[9].UnitAddress = 99;
    const nlohmann::ordered_json json = CycleJson(params, 1023);
    EXPECT_EQ(json["Conditioners"][0]["UnitAddress"], 5);
    EXPECT_EQ(json["Conditioners"][8]["UnitAddress"], 99);
    // A slot left all zero reads as switched off.
    EXPECT_EQ(json["Conditioners"][8]["StateText"], "Выключен");
}

TEST(CycleJson, SetTemperatureThatIsNoDecimalNumberIsNull) {
    TConditioner conditioner = Record().Conditioners[1];
    conditioner.SetTemperature = 0x2A;
    const nlohmann::ordered_json json = ConditionerJson(conditioner);
    EXPECT_TRUE(json["SetTemperatureText"].is_null());
    // A null set-temperature text leaves the texts built after it in place.
    EXPECT_EQ(json["ErrorCodeText"], ""); // the texts after it are still there
    EXPECT_EQ(json["RunningTimeText"], "2 ч 30 мин");
}

// Mask bit n-1 stands for air conditioner n. A fault of unit 2 raises the alarm with 1023 or 0b10,
// but not with 0b01 or 0.
TEST(CycleJson, AlarmFollowsTheMask) {
    TSRCParams params = Record();
    params.Conditioners[2].UnitState = 2; // a fault of air conditioner 2
    EXPECT_EQ(CycleJson(params, 1023)["Alarm"], true);
    EXPECT_EQ(CycleJson(params, 0b10)["Alarm"], true);
    EXPECT_EQ(CycleJson(params, 0b01)["Alarm"], false);
    EXPECT_EQ(CycleJson(params, 0)["Alarm"], false);
}

} // namespace
} // namespace korvinta
