#include "app/RegisterMap.h"
#include "app/SRCParams.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvinta {
namespace {

TEST(RegisterMap, ConditionerBlockBases) {
    const std::uint16_t bases[] = {0x1000, 0x1009, 0x1012, 0x101B, 0x1024,
                                   0x102D, 0x2000, 0x2009, 0x2012};
    for (int n = 1; n <= MaxConditioners; ++n) {
        EXPECT_EQ(ConditionerBase(n), bases[n - 1]) << n;
    }
    EXPECT_EQ(ConditionerBase(1), 4096);
    EXPECT_EQ(ConditionerBase(6), 4141);
    // Air conditioner 7 starts a new block rather than following 6 at 4150.
    EXPECT_EQ(ConditionerBase(7), 8192);
    EXPECT_EQ(ConditionerBase(7) + crRunningTimeLow, 8200);
    EXPECT_THROW(ConditionerBase(0), std::out_of_range);
    EXPECT_THROW(ConditionerBase(10), std::out_of_range);
}

TEST(RegisterMap, RunningTimeHighHalfFirst) {
    EXPECT_EQ(RunningTimeMinutes(0, 59), 59u); // high half 0: the count is the low register
    EXPECT_EQ(RunningTimeMinutes(0, 0xFFFF), 0xFFFFu);
    EXPECT_EQ(RunningTimeMinutes(1, 0), 0x10000u);
    EXPECT_EQ(RunningTimeMinutes(0x1234, 0x5678), 0x12345678u);
    EXPECT_EQ(RunningTimeMinutes(0xFFFF, 0xFFFF), 0xFFFFFFFFu);
}

TEST(SRCParams, StartsAtZero) {
    const TSRCParams params;
    EXPECT_EQ(params.State, 0);
    EXPECT_EQ(params.ConditionerCount, 0);
    EXPECT_EQ(params.LimitTemperature, 0);
    EXPECT_EQ(params.Register11, 0);
    EXPECT_EQ(params.SwitchPeriod, 0);
    EXPECT_EQ(params.InternalTemperature, 0);
    EXPECT_EQ(params.ExternalTemperature, 0);
    EXPECT_EQ(params.Register43, 0);
    EXPECT_EQ(params.FirmwareVersion, 0);
    EXPECT_EQ(params.SensorMode, 0);
    for (int n = 1; n <= MaxConditioners; ++n) {
        const TConditioner& unit = params.Conditioners[n];
        EXPECT_EQ(unit.UnitState, 0);
        EXPECT_EQ(unit.Mode, 0);
        EXPECT_EQ(unit.FanSpeed, 0);
        EXPECT_EQ(unit.SetTemperature, 0);
        EXPECT_EQ(unit.ErrorCode, 0);
        EXPECT_EQ(unit.UnitAddress, 0);
        EXPECT_EQ(unit.ErrorCodeStyle, 0);
        EXPECT_EQ(unit.RunningTime, 0u);
    }
}

TEST(SRCParams, ConditionersAreNumberedOneToNine) {
    TSRCParams params;
    for (int n = 1; n <= MaxConditioners; ++n) {
        params.Conditioners[n].UnitAddress = static_cast<std::int16_t>(n * 10);
    }
    const TSRCParams& view = params;
    for (int n = 1; n <= MaxConditioners; ++n) {
        EXPECT_EQ(view.Conditioners[n].UnitAddress, n * 10);
    }
    EXPECT_THROW(params.Conditioners[0], std::out_of_range);
    EXPECT_THROW(view.Conditioners[10], std::out_of_range);
}

} // namespace
} // namespace korvinta
