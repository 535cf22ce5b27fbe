/*
 * Tests the functions that turn a TConditioner's register values into display strings: state,
 * mode, fan speed, set temperature, error code, address and running time. Unit builds the
 * conditioner each case needs. Most cases are tables checked in a loop, with the input streamed
 * into the failure message. Unknown codes come back as the 32-bit value in eight hex digits. The
 * mode, fan speed and temperature rows show only while the unit runs in a mode they apply to.
 */
#include "app/ConditionerTexts.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvinta {
namespace {

// The set temperature as the register bits it comes from.
TConditioner Unit(std::int32_t state, std::int32_t mode = 0, std::int32_t fanSpeed = 0,
                  std::uint32_t setTemperature = 0) {
    TConditioner unit;
    unit.UnitState = state;
    unit.Mode = mode;
    unit.FanSpeed = fanSpeed;
    // The cast keeps the bit pattern, so 0x99999999 and 0xA0000000 reach the field as negative
    // int32 values.
    unit.SetTemperature = static_cast<std::int32_t>(setTemperature);
    return unit;
}

TEST(ConditionerTexts, StateText) {
    // Any state without a name is shown in eight uppercase hex digits. Example: 250 becomes
    // 000000FA, and -1 becomes FFFFFFFF.
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "Выключен"},
        {1, "Включён"},
        {2, "Ошибка"},
        {251, "Ошибка управления"},
        {252, "Ошибка управления"},
        {253, "Ошибка связи"},
        {254, "Ошибка связи"},
        {255, "Нет связи"},
        {3, "00000003"},
        {250, "000000FA"},
        {256, "00000100"},
        {-1, "FFFFFFFF"}, // register 0xFFFF sign-extended
    };
    for (const auto& [state, text] : cases) {
        EXPECT_EQ(StateText(Unit(state)), text) << state;
    }
}

TEST(ConditionerTexts, ModeText) {
    // Of 144 to 153, only 145, 148 and 152 read as the automatic mode; 144 and 153 fall back to
    // hex.
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {129, "Вентиляция"}, {130, "Осушка"}, {132, "Тепло"},   {136, "Холод"},
        {145, "Авто"},       {148, "Авто"},   {152, "Авто"},    {144, "00000090"},
        {153, "00000099"},   {0, "00000000"}, {-2, "FFFFFFFE"},
    };
    for (const auto& [mode, text] : cases) {
        // State 1 is used because the other states leave the mode row empty.
        EXPECT_EQ(ModeText(Unit(1, mode)), text) << mode;
    }
}

TEST(ConditionerTexts, FanSpeedText) {
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {1, "Максимальная"}, {2, "Средняя"},  {4, "Минимальная"},
        {128, "Авто"},       {3, "00000003"}, {0, "00000000"},
    };
    for (const auto& [speed, text] : cases) {
        // State 1 with mode 136 is a case in which the speed row applies.
        EXPECT_EQ(FanSpeedText(Unit(1, 136, speed)), text) << speed;
    }
    // Fan only: the speed still shows.
    EXPECT_EQ(FanSpeedText(Unit(1, 129, 2)), "Средняя");
}

TEST(ConditionerTexts, SetTemperatureTextReadsTheHexDigitsAsDecimal) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0x24, "24 °C"},
        {0x0, "0 °C"},
        {0x7, "7 °C"},
        {0x100, "100 °C"},
        {0x99999999, "99999999 °C"},
    };
    // Each hex digit is read as a decimal digit. Example: 0x24 gives "24". Both modes 136 and 132
    // show the temperature.
    for (const auto& [bcd, text] : cases) {
        EXPECT_EQ(SetTemperatureText(Unit(1, 136, 1, bcd)), text) << bcd;
        EXPECT_EQ(SetTemperatureText(Unit(1, 132, 1, bcd)), text) << bcd;
    }
}

TEST(ConditionerTexts, SetTemperatureTextRaisesOnALetterDigit) {
    // A digit A to F in any position raises, from the lowest nibble (0x2A) up to the highest
    // (0xA0000000).
    for (std::uint32_t bcd : {0x2Au, 0xF0u, 0xA0000000u, 0xFFFFFFFFu}) {
        EXPECT_THROW(SetTemperatureText(Unit(1, 136, 1, bcd)), Exception) << bcd;
    }
    try {
        SetTemperatureText(Unit(1, 136, 1, 0x2A));
        ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
        // The message quotes the value as eight uppercase hex digits.
        EXPECT_STREQ(e.what(), "'0000002A' is not a valid integer value");
    }
}

// Rows that do not apply stay empty, whatever their codes (no error for a letter digit either).
TEST(ConditionerTexts, RowsEmptyUnlessTheUnitRuns) {
    struct Case {
        TConditioner Unit;
        bool ModeEmpty, SpeedEmpty, TemperatureEmpty;
    };
    // Every state but 1 empties all three rows. Mode 130 keeps only the mode, and mode 129 drops
    // only the temperature. The letter digit 0x2A raises nothing in these rows, since they are
    // skipped.
    const Case cases[] = {
        {Unit(0, 136, 1, 0x24), true, true, true}, // off, cool
        {Unit(2, 136, 1, 0x2A), true, true, true}, // fault
        {Unit(255, 136, 1, 0x24), true, true, true},  {Unit(-1, 136, 1, 0x24), true, true, true},
        {Unit(1, 130, 1, 0x2A), false, true, true},  // dry: no speed, no temperature
        {Unit(1, 129, 1, 0x2A), false, false, true}, // fan: no temperature
        {Unit(1, 136, 1, 0x24), false, false, false},
    };
    for (const auto& c : cases) {
        const auto& u = c.Unit;
        SCOPED_TRACE(testing::Message() << "state " << u.UnitState << " mode " << u.Mode);
        EXPECT_EQ(ModeText(u).empty(), c.ModeEmpty);
        EXPECT_EQ(FanSpeedText(u).empty(), c.SpeedEmpty);
        EXPECT_EQ(SetTemperatureText(u).empty(), c.TemperatureEmpty);
    }
}

TEST(ConditionerTexts, ErrorCodeText) {
    struct Case {
        std::int32_t Code, Style;
        std::string Text;
    };
    // Style is an int32 compared with character codes, so 0, 'A' and '2' all fall to the E-code
    // table.
    const Case cases[] = {
        {0, '0', ""}, // no error, any style
        {0, '1', ""},
        {0, 0, ""},
        // style '0': the low byte in hexadecimal
        {0x1C6, '0', "C6"},
        {0x05, '0', "05"},
        {6, '0', "06"},
        // styles '1', '4', '5', '7', '8': the controller's two-digit alphabets
        {0x35, '1', "E5"},
        {0x1B, '4', "AH"},
        {0xA4, '5', "M4"},
        {0x1C6, '1', "46"},
        {0x3A, '4', "EA"},
        {0xFF, '8', "7F"},
        {0x00000100, '7', "00"}, // non-zero code whose low byte is 0
        {0x2D, '7', "CJ"},
        {-1, '1', "7F"},
        // any other style: the E-code table by the whole code, else the low byte
        {0x1C6, 'A', "C6"},
        {6, 0, "E1"},
        {6 + 256, 0, "06"}, // the table compares the whole code
        {5, '2', "05"},
        {-1, 0, "FF"},
    };
    for (const auto& c : cases) {
        TConditioner unit;
        unit.ErrorCode = c.Code;
        unit.ErrorCodeStyle = c.Style;
        EXPECT_EQ(ErrorCodeText(unit), c.Text) << "code " << c.Code << " style " << c.Style;
    }
}

TEST(ConditionerTexts, ErrorCodeTable) {
    const std::vector<std::pair<std::int32_t, std::string>> table = {
        {6, "E1"},   {7, "E7"},   {14, "EJ"},  {55, "EM"},  {56, "EL"},  {57, "EC"},  {62, "EU"},
        {63, "E0"},  {79, "E3"},  {80, "Er"},  {88, "Ec"},  {91, "E2"},  {92, "Eo"},  {94, "Ed"},
        {102, "E4"}, {109, "E5"}, {111, "E9"}, {113, "EF"}, {115, "EP"}, {118, "EH"}, {119, "EA"},
        {120, "Et"}, {121, "EE"}, {125, "E6"}, {127, "E8"}};
    for (const auto& [code, text] : table) {
        // 65 is 'A'. None of these four styles is one of '0', '1', '4', '5', '7', '8', so each
        // reaches the table.
        for (std::int32_t style : {0, 65, std::int32_t{'2'}, std::int32_t{'9'}}) {
            TConditioner unit;
            unit.ErrorCode = code;
            unit.ErrorCodeStyle = style;
            EXPECT_EQ(ErrorCodeText(unit), text) << code << " style " << style;
        }
    }
}

TEST(ConditionerTexts, UnitAddressAndRunningTime) {
    TConditioner unit;
    unit.UnitAddress = 17;
    // 1500 minutes is 1440 + 60, so the text is 1 day, 1 hour, 0 minutes, in the same form as
    // FormatDuration.
    unit.RunningTime = 1500;
    EXPECT_EQ(UnitAddressText(unit), "17");
    EXPECT_EQ(RunningTimeText(unit), "1 д 1 ч 0 мин");
    unit.UnitAddress = -1;
    unit.RunningTime = 59;
    EXPECT_EQ(UnitAddressText(unit), "-1");
    EXPECT_EQ(RunningTimeText(unit), "59 мин");
}

} // namespace
} // namespace korvinta
