/*
 * Tests the simulated controller: its register map, which writes it accepts, and how its units
 * change state as simulated time moves on. Time goes to AdvanceTo in milliseconds, so Minute is
 * 60000, and the model only moves forward. Write applies the range checks a client would meet. Set
 * stores any value in a mapped register, which the tests use to force temperatures, faults, counts
 * and periods. Each unit has a block of registers whose first holds its state, and UnitsOn reads
 * those states.
 */
#include "sim/ControllerModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvinta {
namespace {

constexpr std::int64_t Minute = 60000;

// Dereferences without a check, which holds for units 1–9 since each block base is mapped.
std::uint16_t State(const ControllerModel& model, int unit) {
    return *model.Register(ControllerModel::BlockBase(unit));
}

// Units (1-based) whose state is "on".
std::vector<int> UnitsOn(const ControllerModel& model) {
    std::vector<int> on;
    for (int unit = 1; unit <= ControllerModel::UnitCount; ++unit) {
        if (State(model, unit) == 1) {
            on.push_back(unit);
        }
    }
    return on;
}

// A controller that is not hot, rotating every ten minutes.
ControllerModel Rotating(int conditioners = 3) {
    ControllerModel model(conditioners);
    // Register 41 at 10 keeps the controller below its default limit of 25 in register 10.
    // Register 14 at 10 makes each turn ten minutes long.
    EXPECT_TRUE(model.Set(41, 10));
    EXPECT_EQ(model.Write(14, 10), ControllerModel::woOk);
    return model;
}

TEST(ControllerModel, BlockBasesFollowTheMap) {
    // Blocks are nine registers apart: units 1–6 start at 4096 (4096 + 9·5 = 4141), and units 7–9
    // start at 8192.
    const std::vector<std::uint16_t> bases{4096, 4105, 4114, 4123, 4132, 4141, 8192, 8201, 8210};
    for (int unit = 1; unit <= 9; ++unit) {
        EXPECT_EQ(ControllerModel::BlockBase(unit), bases[static_cast<std::size_t>(unit - 1)]);
    }
}

TEST(ControllerModel, StartsWithTheDefaultRegisters) {
    const ControllerModel model;
    // Register 44 starts at 0x0102, and register 45, the sensor mode, starts at 0.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected{
        {8, 3}, {10, 25}, {11, 0}, {14, 60}, {40, 22}, {41, 24}, {43, 0}, {44, 0x0102}, {45, 0}};
    for (const auto& [address, value] : expected) {
        EXPECT_EQ(model.Register(address), value) << "register " << address;
    }
    for (int unit = 1; unit <= 9; ++unit) {
        const std::uint16_t base = ControllerModel::BlockBase(unit);
        // Within each block, +5 holds the unit's own number, +6 the value 48 and +4 an error code
        // of 0. +3 holds a set temperature in BCD, so each checked nibble must be a decimal digit.
        EXPECT_EQ(model.Register(base + 5), unit) << "unit address " << unit;
        EXPECT_EQ(model.Register(base + 6), 48) << "error code style " << unit;
        EXPECT_EQ(model.Register(base + 4), 0) << "error code " << unit;
        const std::uint16_t bcd = *model.Register(base + 3);
        EXPECT_TRUE((bcd & 0x0F) <= 9 && (bcd >> 4) <= 9) << "set temperature is BCD " << unit;
    }
}

TEST(ControllerModel, MapsExactlyTheControllerRegisters) {
    const ControllerModel model;
    // The last mapped registers close the blocks: 4149 = 4096 + 6·9 − 1 and 8218 = 8192 + 3·9 − 1.
    // The neighbours 4095, 4150, 8191 and 8219 are unmapped.
    for (const std::uint16_t address :
         {8, 10, 11, 14, 40, 41, 43, 44, 45, 4096, 4149, 8192, 8218}) {
        EXPECT_TRUE(model.IsMapped(address)) << address;
    }
    for (const std::uint16_t address :
         {0, 7, 9, 12, 13, 15, 39, 42, 46, 4095, 4150, 8191, 8219, 65535}) {
        EXPECT_FALSE(model.IsMapped(address)) << address;
        EXPECT_FALSE(model.Register(address).has_value()) << address;
    }
}

TEST(ControllerModel, RunningTimeKeepsTheHighHalfInTheFirstRegister) {
    const ControllerModel model;
    const std::uint16_t base = ControllerModel::BlockBase(3);
    // 70123 = 1·65536 + 4587, so +7 holds the high half 1 and +8 the low half 4587.
    EXPECT_EQ(model.RunningTime(3), 70123u);
    EXPECT_EQ(model.Register(base + 7), 1);
    EXPECT_EQ(model.Register(base + 8), 70123 - 65536);
}

TEST(ControllerModel, UnitsBeyondTheCountAreNotConnected) {
    // With two conditioners, unit 1 runs, unit 2 waits with state 0, and units 3–9 read 255 for
    // not connected.
    const ControllerModel model(2);
    EXPECT_EQ(UnitsOn(model), std::vector<int>{1});
    EXPECT_EQ(State(model, 2), 0);
    for (int unit = 3; unit <= 9; ++unit) {
        EXPECT_EQ(State(model, unit), 255) << unit;
    }
}

struct WriteCase {
    std::uint16_t address;
    std::uint16_t value;
    ControllerModel::WriteOutcome outcome;
};

class ControllerWrites : public ::testing::TestWithParam<WriteCase> {};

// A refused write must leave the register as it was.
TEST_P(ControllerWrites, AcceptOnlyTheLimitAndThePeriodInRange) {
    ControllerModel model;
    const WriteCase& write = GetParam();
    const auto before = model.Register(write.address);
    EXPECT_EQ(model.Write(write.address, write.value), write.outcome);
    if (write.outcome == ControllerModel::woOk) {
        EXPECT_EQ(model.Register(write.address), write.value);
    } else {
        EXPECT_EQ(model.Register(write.address), before);
    }
}

// Register 10 takes 20–40. 0xFFEC is refused, being −20 read as signed and far above 40 read
// unsigned. Register 14 accepts 10 and 1430 but refuses 15 between them, as well as 0 and 1440.
// Registers 8, 40, 4096 and the unmapped 9 are not writable.
INSTANTIATE_TEST_SUITE_P(Table, ControllerWrites,
                         ::testing::Values(WriteCase{10, 20, ControllerModel::woOk},
                                           WriteCase{10, 40, ControllerModel::woOk},
                                           WriteCase{10, 19, ControllerModel::woOutOfRange},
                                           WriteCase{10, 41, ControllerModel::woOutOfRange},
                                           WriteCase{10, 0xFFEC,
                                                     ControllerModel::woOutOfRange}, // -20
                                           WriteCase{14, 10, ControllerModel::woOk},
                                           WriteCase{14, 1430, ControllerModel::woOk},
                                           WriteCase{14, 0, ControllerModel::woOutOfRange},
                                           WriteCase{14, 15, ControllerModel::woOutOfRange},
                                           WriteCase{14, 1440, ControllerModel::woOutOfRange},
                                           WriteCase{8, 5, ControllerModel::woNotWritable},
                                           WriteCase{40, 20, ControllerModel::woNotWritable},
                                           WriteCase{4096, 1, ControllerModel::woNotWritable},
                                           WriteCase{9, 1, ControllerModel::woNotWritable}));

TEST(ControllerModel, OneUnitRunsAndHandsOverEachPeriod) {
    ControllerModel model = Rotating();
    // Sampling half a minute into each minute avoids the instants of hand-over. With three
    // ten-minute turns, minute 30 starts unit 1 again, and minute 45 lies in the fifth turn, which
    // is unit 2's.
    const std::vector<std::pair<std::int64_t, int>> expected{{0, 1},  {9, 1},  {10, 2}, {19, 2},
                                                             {20, 3}, {29, 3}, {30, 1}, {45, 2}};
    for (const auto& [minutes, unit] : expected) {
        model.AdvanceTo(minutes * Minute + Minute / 2);
        EXPECT_EQ(UnitsOn(model), std::vector<int>{unit}) << "after " << minutes << " min";
    }
}

TEST(ControllerModel, ANewPeriodTakesEffectInTheRunningRotation) {
    ControllerModel model = Rotating();
    model.AdvanceTo(5 * Minute);
    // The new period counts from the start of the current turn at minute 0, not from the write at
    // minute 5, so the hand-over comes at minute 60 rather than 65.
    EXPECT_EQ(model.Write(14, 60), ControllerModel::woOk);
    model.AdvanceTo(59 * Minute);
    EXPECT_EQ(UnitsOn(model), std::vector<int>{1});
    model.AdvanceTo(60 * Minute);
    EXPECT_EQ(UnitsOn(model), std::vector<int>{2});
}

TEST(ControllerModel, AZeroPeriodRotatesEveryMinute) {
    ControllerModel model = Rotating();
    // Set bypasses the range check that makes Write refuse 0.
    ASSERT_TRUE(model.Set(14, 0));
    model.AdvanceTo(1 * Minute);
    EXPECT_EQ(UnitsOn(model), std::vector<int>{2});
    model.AdvanceTo(2 * Minute);
    EXPECT_EQ(UnitsOn(model), std::vector<int>{3});
}

TEST(ControllerModel, AboveTheLimitEveryConnectedUnitRuns) {
    ControllerModel model(4);
    // External 30 exceeds the limit 25, so all four connected units run while unit 5 stays not
    // connected.
    ASSERT_TRUE(model.Set(41, 30));
    EXPECT_EQ(UnitsOn(model), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(State(model, 5), 255);
    // A higher limit cools it down again: back to the rotation.
    ASSERT_EQ(model.Write(10, 35), ControllerModel::woOk);
    EXPECT_EQ(UnitsOn(model), std::vector<int>{1});
}

TEST(ControllerModel, TheSensorModeChoosesTheSensorComparedWithTheLimit) {
    ControllerModel model;
    ASSERT_TRUE(model.Set(40, 30)); // internal hot, external 24
    // In the default mode 0, the hot internal sensor alone does not count as hot; only unit 1
    // runs, as in mode 1.
    EXPECT_EQ(UnitsOn(model), std::vector<int>{1});
    ASSERT_TRUE(model.Set(45, 2)); // internal only
    EXPECT_EQ(UnitsOn(model), (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(model.Set(45, 1)); // external only
    EXPECT_EQ(UnitsOn(model), std::vector<int>{1});
}

TEST(ControllerModel, RunningTimeCountsTheMinutesEachUnitRuns) {
    ControllerModel model = Rotating();
    const std::uint32_t first = model.RunningTime(1);
    const std::uint32_t second = model.RunningTime(2);
    const std::uint32_t third = model.RunningTime(3);
    // In 15 minutes unit 1 had its full ten-minute turn and unit 2 had five minutes. Unit 3 had
    // none, and unit 4 is not connected, so its count stays at the default.
    model.AdvanceTo(15 * Minute);
    EXPECT_EQ(model.RunningTime(1), first + 10);
    EXPECT_EQ(model.RunningTime(2), second + 5);
    EXPECT_EQ(model.RunningTime(3), third);
    EXPECT_EQ(model.RunningTime(4), ControllerModel().RunningTime(4)) << "not connected";
}

TEST(ControllerModel, RunningTimeCarriesIntoTheHighHalf) {
    ControllerModel model = Rotating();
    const std::uint16_t base = ControllerModel::BlockBase(1);
    ASSERT_TRUE(model.Set(base + 7, 0));
    ASSERT_TRUE(model.Set(base + 8, 0xFFFF));
    // One minute on unit 1 carries the low half 0xFFFF over, giving high 1 and low 0.
    model.AdvanceTo(Minute);
    EXPECT_EQ(model.Register(base + 7), 1);
    EXPECT_EQ(model.Register(base + 8), 0);
}

TEST(ControllerModel, AUnitSetToAFaultIsLeftOutOfTheRotation) {
    ControllerModel model = Rotating();
    const std::uint16_t second = ControllerModel::BlockBase(2);
    // State 2 marks unit 2 as faulted, so the 10-minute hand-over skips it to unit 3, and its
    // state is kept rather than overwritten with 0 or 1.
    ASSERT_TRUE(model.Set(second, 2));
    model.AdvanceTo(10 * Minute);
    EXPECT_EQ(UnitsOn(model), std::vector<int>{3});
    EXPECT_EQ(State(model, 2), 2);
    ASSERT_TRUE(model.Set(41, 30)); // even when hot
    EXPECT_EQ(UnitsOn(model), (std::vector<int>{1, 3}));
    ASSERT_TRUE(model.Set(41, 10));
    ASSERT_TRUE(model.Set(second, 0)); // repaired: back in the rotation
    // With its state back at 0, unit 2 gets the turn by the 30-minute hand-over.
    model.AdvanceTo(30 * Minute);
    EXPECT_EQ(UnitsOn(model), std::vector<int>{2});
}

TEST(ControllerModel, TheActiveUnitFaultingHandsOverAtOnce) {
    ControllerModel model = Rotating();
    // Setting the running unit's state to 253 hands over to unit 2 without any AdvanceTo.
    ASSERT_TRUE(model.Set(ControllerModel::BlockBase(1), 253));
    EXPECT_EQ(UnitsOn(model), std::vector<int>{2});
}

TEST(ControllerModel, ChangingTheCountConnectsAndDisconnectsUnits) {
    ControllerModel model = Rotating();
    // A count of 1 disconnects units 2–9 and leaves unit 1 running past its turns. A count of 0
    // stops every unit even as time passes, and 9 connects all of them with one running and unit 9
    // off.
    ASSERT_TRUE(model.Set(8, 1));
    for (int unit = 2; unit <= 9; ++unit) {
        EXPECT_EQ(State(model, unit), 255) << unit;
    }
    model.AdvanceTo(25 * Minute);
    EXPECT_EQ(UnitsOn(model), std::vector<int>{1}) << "the only unit keeps running";
    ASSERT_TRUE(model.Set(8, 0));
    EXPECT_TRUE(UnitsOn(model).empty());
    model.AdvanceTo(40 * Minute);
    EXPECT_TRUE(UnitsOn(model).empty());
    ASSERT_TRUE(model.Set(8, 9));
    EXPECT_EQ(UnitsOn(model).size(), 1u);
    EXPECT_EQ(State(model, 9), 0);
    ASSERT_TRUE(model.Set(8, 200)); // more than the controller has: all nine
    EXPECT_EQ(UnitsOn(model).size(), 1u);
}

TEST(ControllerModel, TemperaturesDriftWithinAFewDegreesOfWhereTheyWereSet) {
    ControllerModel model;
    ASSERT_TRUE(model.Set(41, 15));
    bool internalMoved = false;
    bool externalMoved = false;
    // Over 1000 simulated minutes, each temperature, read as a signed 16-bit value, stays within
    // two degrees of its start (22 internal, 15 external) and moves at least once.
    for (std::int64_t minute = 1; minute <= 1000; ++minute) {
        model.AdvanceTo(minute * Minute);
        const auto internal = static_cast<std::int16_t>(*model.Register(40));
        const auto external = static_cast<std::int16_t>(*model.Register(41));
        ASSERT_GE(internal, 20);
        ASSERT_LE(internal, 24);
        ASSERT_GE(external, 13);
        ASSERT_LE(external, 17);
        internalMoved = internalMoved || internal != 22;
        externalMoved = externalMoved || external != 15;
    }
    EXPECT_TRUE(internalMoved);
    EXPECT_TRUE(externalMoved);
}

TEST(ControllerModel, TimeNeverRunsBackwards) {
    ControllerModel model = Rotating();
    model.AdvanceTo(10 * Minute);
    const std::uint32_t running = model.RunningTime(1);
    // AdvanceTo(0) after minute 10 is ignored: unit 2 keeps the turn it got at 10, and unit 1's
    // running time does not change.
    model.AdvanceTo(0);
    EXPECT_EQ(UnitsOn(model), std::vector<int>{2});
    EXPECT_EQ(model.RunningTime(1), running);
}

TEST(ControllerModel, SetRefusesUnmappedRegisters) {
    ControllerModel model;
    // Register 9 is unmapped, so Set refuses it, while the mapped register 11 takes 7.
    EXPECT_FALSE(model.Set(9, 1));
    EXPECT_TRUE(model.Set(11, 7));
    EXPECT_EQ(model.Register(11), 7);
}

} // namespace
} // namespace korvinta
