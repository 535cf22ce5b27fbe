/*
 * Checks the controller's register layout and the tables that read a parameter record by field
 * name. Conditioner block bases and the two-register running time are compared with fixed numbers.
 * The field tables are checked against a record whose every field holds its own value, so an entry
 * that reads the wrong member or carries the wrong name shows up. The stored history cycle is
 * checked by a round trip through its kept-field tables, and one-based conditioner indexing is
 * checked to throw outside 1 to 9.
 */
#include "app/RecordFields.h"
#include "app/RegisterMap.h"
#include "app/SRCParams.h"
#include "app/StoredCycle.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string_view>

namespace korvinta {
namespace {

TEST(RegisterMap, ConditionerBlockBases) {
    // Nine bases, nine registers apart within a block: 0x1000 + 9 × (n − 1) for units 1 to 6, then
    // 0x2000 + 9 × (n − 7) for units 7 to 9.
    const std::uint16_t bases[] = {0x1000, 0x1009, 0x1012, 0x101B, 0x1024,
                                   0x102D, 0x2000, 0x2009, 0x2012};
    for (int n = 1; n <= MaxConditioners; ++n) {
        EXPECT_EQ(ConditionerBase(n), bases[n - 1]) << n;
    }
    // The same bases in decimal: unit 6 is 4096 + 5 × 9 = 4141.
    EXPECT_EQ(ConditionerBase(1), 4096);
    EXPECT_EQ(ConditionerBase(6), 4141);
    // Air conditioner 7 starts a new block rather than following 6 at 4150.
    EXPECT_EQ(ConditionerBase(7), 8192);
    // So the running-time low register sits 8 past a unit's base: 8192 + 8.
    EXPECT_EQ(ConditionerBase(7) + crRunningTimeLow, 8200);
    // Units are numbered from 1, so 0 and 10 lie outside the nine blocks.
    EXPECT_THROW(ConditionerBase(0), std::out_of_range);
    EXPECT_THROW(ConditionerBase(10), std::out_of_range);
}

TEST(RegisterMap, RunningTimeHighHalfFirst) {
    EXPECT_EQ(RunningTimeMinutes(0, 59), 59u); // high half 0: the count is the low register
    EXPECT_EQ(RunningTimeMinutes(0, 0xFFFF), 0xFFFFu);
    EXPECT_EQ(RunningTimeMinutes(1, 0), 0x10000u);
    // The high register comes first in the arguments and fills the top 16 bits: 0x1234 << 16 |
    // 0x5678.
    EXPECT_EQ(RunningTimeMinutes(0x1234, 0x5678), 0x12345678u);
    // Both halves at their maximum still fit in 32 bits without wrapping.
    EXPECT_EQ(RunningTimeMinutes(0xFFFF, 0xFFFF), 0xFFFFFFFFu);
}

TEST(SRCParams, StartsAtZero) {
    // A default record must read 0 through every table entry; conditioners are indexed from 1 to
    // MaxConditioners, not from 0.
    const TSRCParams params;
    for (const TRecordField& field : RecordFields) {
        EXPECT_EQ(field.Value(params), 0) << field.Name;
    }
    for (int n = 1; n <= MaxConditioners; ++n) {
        for (const TConditionerField& field : ConditionerFields) {
            EXPECT_EQ(field.Value(params.Conditioners[n]), 0) << n << " " << field.Name;
        }
    }
}

// A record whose fields all differ, each set by its own name.
TSRCParams EveryFieldDifferent() {
    // Record fields get 1 to 10 in table order, with the two signed temperatures negative, so a
    // read through an unsigned type would not match.
    TSRCParams params;
    params.State = 1;
    params.ConditionerCount = 2;
    params.LimitTemperature = -3;
    params.Register11 = 4;
    params.SwitchPeriod = 5;
    params.InternalTemperature = 6;
    params.ExternalTemperature = -7;
    params.Register43 = 8;
    params.FirmwareVersion = 9;
    params.SensorMode = 10;
    for (int n = 1; n <= MaxConditioners; ++n) {
        TConditioner& unit = params.Conditioners[n];
        // Unit n gets 100n + 1 to 100n + 8, so unit 3 gets 301 to 308 and the values differ across
        // units as well as across fields.
        unit.UnitState = 100 * n + 1;
        unit.Mode = 100 * n + 2;
        unit.FanSpeed = 100 * n + 3;
        unit.SetTemperature = 100 * n + 4;
        unit.ErrorCode = 100 * n + 5;
        unit.UnitAddress = static_cast<std::int16_t>(100 * n + 6);
        unit.ErrorCodeStyle = 100 * n + 7;
        // 4 000 000 000 is above the 32-bit signed maximum of 2 147 483 647 but fits unsigned, so
        // the reader must widen it without losing it to the sign.
        unit.RunningTime = 4'000'000'000u + static_cast<std::uint32_t>(100 * n + 8);
    }
    return params;
}

// With as many entries as fields (checked when built), distinct values mean each field is read
// by exactly one entry.
TEST(RecordFields, EachFieldIsReadByOneEntryUnderItsOwnName) {
    const TSRCParams params = EveryFieldDifferent();
    const std::map<std::string_view, std::int64_t> expected = {
        {"State", 1},
        {"ConditionerCount", 2},
        {"LimitTemperature", -3},
        {"Register11", 4},
        {"SwitchPeriod", 5},
        {"InternalTemperature", 6},
        {"ExternalTemperature", -7},
        {"Register43", 8},
        {"FirmwareVersion", 9},
        {"SensorMode", 10},
    };
    // Keyed by name, a duplicated name collapses two entries into one and a misnamed entry leaves
    // a differing key, so either breaks the map equality.
    std::map<std::string_view, std::int64_t> read;
    for (const TRecordField& field : RecordFields) {
        read[field.Name] = field.Value(params);
    }
    EXPECT_EQ(read, expected);
    for (int n = 1; n <= MaxConditioners; ++n) {
        const std::map<std::string_view, std::int64_t> expectedUnit = {
            {"UnitState", 100 * n + 1},      {"Mode", 100 * n + 2},
            {"FanSpeed", 100 * n + 3},       {"SetTemperature", 100 * n + 4},
            {"ErrorCode", 100 * n + 5},      {"UnitAddress", 100 * n + 6},
            {"ErrorCodeStyle", 100 * n + 7}, {"RunningTime", 4'000'000'000 + 100 * n + 8},
        };
        std::map<std::string_view, std::int64_t> readUnit;
        for (const TConditionerField& field : ConditionerFields) {
            readUnit[field.Name] = field.Value(params.Conditioners[n]);
        }
        EXPECT_EQ(readUnit, expectedUnit) << n;
    }
}

TEST(RecordFields, HistoryKeepsItsFieldsUnderTheirOwnNames) {
    const TSRCParams params = EveryFieldDifferent();
    // Only the members checked below are compared against the record.
    const TStoredCycle cycle = StoredCycle(params);
    EXPECT_EQ(cycle.State, 1);
    EXPECT_EQ(cycle.ConditionerCount, 2);
    EXPECT_EQ(cycle.LimitTemperature, -3);
    EXPECT_EQ(cycle.SwitchPeriod, 5);
    EXPECT_EQ(cycle.InternalTemperature, 6);
    EXPECT_EQ(cycle.ExternalTemperature, -7);
    EXPECT_EQ(cycle.FirmwareVersion, 9);
    EXPECT_EQ(cycle.SensorMode, 10);
    for (int n = 1; n <= MaxConditioners; ++n) {
        // The history keeps unit states in a zero-based array while the record's conditioners are
        // one-based, hence n − 1.
        EXPECT_EQ(cycle.UnitStates[static_cast<std::size_t>(n - 1)], 100 * n + 1) << n;
    }
    // What the store reads back goes where it was taken from.
    TStoredCycle copy;
    for (const TRecordField& field : KeptRecordFields) {
        // Each kept field must read the same value from the history as from the record it was
        // taken from.
        EXPECT_EQ(field.StoredValue(cycle), field.Value(params)) << field.Name;
        field.Keep(copy, field.StoredValue(cycle));
    }
    for (const TConditionerField& field : KeptConditionerFields) {
        for (int n = 1; n <= MaxConditioners; ++n) {
            field.Keep(copy, n, field.StoredValue(cycle, n));
        }
    }
    EXPECT_EQ(copy, cycle);
}

TEST(SRCParams, ConditionersAreNumberedOneToNine) {
    TSRCParams params;
    for (int n = 1; n <= MaxConditioners; ++n) {
        params.Conditioners[n].UnitAddress = static_cast<std::int16_t>(n * 10);
    }
    // Reading through a const reference checks the const accessor as well.
    const TSRCParams& view = params;
    for (int n = 1; n <= MaxConditioners; ++n) {
        EXPECT_EQ(view.Conditioners[n].UnitAddress, n * 10);
    }
    // Both the mutable and the const accessor reject 0 and 10 with std::out_of_range.
    EXPECT_THROW(params.Conditioners[0], std::out_of_range);
    EXPECT_THROW(view.Conditioners[10], std::out_of_range);
}

} // namespace
} // namespace korvinta
