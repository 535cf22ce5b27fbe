/*
 * Tests AlarmPresent case by case. Each case starts from a fresh quiet record, applies one change,
 * and states whether the record raises an alarm under the given mask of causes. The cases show
 * that every unit state tried other than 0 and 1 counts as a fault, and that ConditionerCount
 * limits which units are looked at: zero means none, and anything above nine is read as nine. They
 * also show which temperature each sensor mode compares with the limit, that the comparison is
 * strictly above and signed, and that a cause counts only when its mask bit is set. A second test
 * fixes the cause bits.
 */
#include "app/AlarmRule.h"

#include "app/AlarmCauses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvinta {
namespace {

// Setup changes the quiet record, AlarmMode is the cause mask handed to AlarmPresent, and Present
// is the expected answer.
struct AlarmCase {
    std::string Name;
    std::function<void(TSRCParams&)> Setup;
    std::uint16_t AlarmMode;
    bool Present;
};

// Three units, all on, both sensors in use, external and internal at the limit.
TSRCParams QuietRecord() {
    // Both temperatures equal the limit, which the equal case shows is not above it, so this
    // record raises nothing under any mask.
    TSRCParams params;
    params.ConditionerCount = 3;
    for (int n = 1; n <= 3; ++n) {
        params.Conditioners[n].UnitState = 1;
    }
    params.LimitTemperature = 30;
    params.InternalTemperature = 30;
    params.ExternalTemperature = 30;
    params.SensorMode = 0;
    return params;
}

TEST(AlarmRule, Decision) {
    const AlarmCase cases[] = {
        {"quiet record", [](TSRCParams&) {}, AllCauses, false},
        {"unit 2 faulty, its bit set", [](TSRCParams& p) { p.Conditioners[2].UnitState = 2; },
         ConditionerAlarmBit(2), true},
        {"unit 2 faulty, its bit clear", [](TSRCParams& p) { p.Conditioners[2].UnitState = 2; },
         static_cast<std::uint16_t>(AllCauses & ~ConditionerAlarmBit(2)), false},
        {"unit 2 faulty, mask 0", [](TSRCParams& p) { p.Conditioners[2].UnitState = 2; }, 0, false},
        {"unit off is no fault", [](TSRCParams& p) { p.Conditioners[1].UnitState = 0; }, AllCauses,
         false},
        {"not connected counts", [](TSRCParams& p) { p.Conditioners[1].UnitState = 255; },
         ConditionerAlarmBit(1), true},
        {"communication fault counts", [](TSRCParams& p) { p.Conditioners[3].UnitState = 253; },
         ConditionerAlarmBit(3), true},
        {"unknown code counts", [](TSRCParams& p) { p.Conditioners[3].UnitState = 3; },
         ConditionerAlarmBit(3), true},
        {"negative code counts", [](TSRCParams& p) { p.Conditioners[1].UnitState = -1; },
         ConditionerAlarmBit(1), true},
        {"unit 5 faulty beyond a count of 4",
         [](TSRCParams& p) {
             // With four units counted, unit 5 lies outside the range checked, so even AllCauses
             // finds nothing.
             p.ConditionerCount = 4;
             p.Conditioners[5].UnitState = 2;
         },
         AllCauses, false},
        {"unit 4 faulty within a count of 4",
         [](TSRCParams& p) {
             p.ConditionerCount = 4;
             p.Conditioners[4].UnitState = 2;
         },
         ConditionerAlarmBit(4), true},
        {"no units connected",
         [](TSRCParams& p) {
             p.ConditionerCount = 0;
             p.Conditioners[1].UnitState = 2;
         },
         AllCauses, false},
        {"count above nine reads as nine",
         [](TSRCParams& p) {
             // A count of 200 is read as nine, so unit 9 is still looked at and its fault counts.
             p.ConditionerCount = 200;
             p.Conditioners[9].UnitState = 2;
         },
         ConditionerAlarmBit(9), true},
        {"limit: external above, both sensors", [](TSRCParams& p) { p.ExternalTemperature = 31; },
         LimitTemperatureAlarmBit, true},
        {"limit: internal above, both sensors: external decides",
         [](TSRCParams& p) { p.InternalTemperature = 31; }, LimitTemperatureAlarmBit, false},
        {"limit: equal is no alarm", [](TSRCParams&) {}, LimitTemperatureAlarmBit, false},
        {"limit: external only, above",
         [](TSRCParams& p) {
             // As these cases use them, sensor mode 0 compares only the external temperature, 1
             // the external, 2 the internal and 3 neither.
             p.SensorMode = 1;
             p.ExternalTemperature = 35;
         },
         LimitTemperatureAlarmBit, true},
        {"limit: internal only, above",
         [](TSRCParams& p) {
             p.SensorMode = 2;
             p.InternalTemperature = 35;
         },
         LimitTemperatureAlarmBit, true},
        {"limit: internal only, external above",
         [](TSRCParams& p) {
             p.SensorMode = 2;
             p.ExternalTemperature = 35;
         },
         LimitTemperatureAlarmBit, false},
        {"limit: unknown sensor mode never",
         [](TSRCParams& p) {
             p.SensorMode = 3;
             p.InternalTemperature = 35;
             p.ExternalTemperature = 35;
         },
         LimitTemperatureAlarmBit, false},
        {"limit: above but its bit clear", [](TSRCParams& p) { p.ExternalTemperature = 35; },
         static_cast<std::uint16_t>(AllCauses & ~LimitTemperatureAlarmBit), false},
        {"limit: signed comparison, below a negative limit",
         [](TSRCParams& p) {
             // -20 is below -10 and -5 is above it, which holds only when the values are compared
             // as signed numbers.
             p.LimitTemperature = -10;
             p.ExternalTemperature = -20;
         },
         LimitTemperatureAlarmBit, false},
        {"limit: signed comparison, above a negative limit",
         [](TSRCParams& p) {
             p.LimitTemperature = -10;
             p.ExternalTemperature = -5;
         },
         LimitTemperatureAlarmBit, true},
        {"fault and limit together",
         [](TSRCParams& p) {
             p.Conditioners[1].UnitState = 2;
             p.ExternalTemperature = 40;
         },
         AllCauses, true},
    };
    // Each case gets its own fresh record, so no setup carries into the next case.
    for (const auto& c : cases) {
        TSRCParams params = QuietRecord();
        c.Setup(params);
        EXPECT_EQ(AlarmPresent(params, c.AlarmMode), c.Present) << c.Name;
    }
}

TEST(AlarmRule, CauseBits) {
    // Unit n maps to bit n-1. These nine bits sum to 511, and with the limit bit 512 they make
    // 1023, the 0x3FF of AllCauses.
    const std::uint16_t bits[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
    for (int n = 1; n <= MaxConditioners; ++n) {
        EXPECT_EQ(ConditionerAlarmBit(n), bits[n - 1]) << n;
    }
    EXPECT_EQ(LimitTemperatureAlarmBit, 512);
}

} // namespace
} // namespace korvinta
