/*
 * Checks TMetricsState's bookkeeping through Snapshot(): the cycle counters, Up, the last good
 * parameters and their time, the alarm as chosen by the constructor's alarm mode, and the
 * port-lost flag. Each test drives these with CycleDone, PortLost and PortRestored in a set order.
 */
#include "telemetry/MetricsState.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

using namespace std::chrono_literals;

// A cycle whose only conditioner, unit 1, is faulty; state decides whether the cycle is good or
// failed, and limit shows which cycle's values were kept.
TSRCParams Cycle(std::uint8_t state, std::int16_t limit) {
    TSRCParams params;
    params.State = state;
    params.ConditionerCount = 1;
    params.LimitTemperature = limit;
    params.Conditioners[1].UnitState = 2; // a fault: an alarm when its cause is chosen
    return params;
}

// Two distinct times, to tell which cycle LastGoodTime came from.
const std::chrono::system_clock::time_point T1(1000s);
const std::chrono::system_clock::time_point T2(2000s);

TEST(MetricsState, NothingBeforeTheFirstCycle) {
    const TMetricsSnapshot snapshot = TMetricsState(1023).Snapshot();
    EXPECT_FALSE(snapshot.Up);
    EXPECT_FALSE(snapshot.PortLost);
    EXPECT_EQ(snapshot.GoodCycles, 0u);
    EXPECT_EQ(snapshot.FailedCycles, 0u);
    EXPECT_FALSE(snapshot.LastGood.has_value());
}

// A failed cycle counts and takes korvinta_up down, and keeps the last good values and time.
TEST(MetricsState, FailedCyclesKeepTheLastGoodRecord) {
    TMetricsState state(1023);
    state.CycleDone(Cycle(StateGood, 25), T1);
    // The failed cycle's limit of 99 must not replace the good 25.
    state.CycleDone(Cycle(StateFailed, 99), T2);
    TMetricsSnapshot snapshot = state.Snapshot();
    EXPECT_FALSE(snapshot.Up);
    EXPECT_EQ(snapshot.GoodCycles, 1u);
    EXPECT_EQ(snapshot.FailedCycles, 1u);
    ASSERT_TRUE(snapshot.LastGood.has_value());
    EXPECT_EQ(snapshot.LastGood->LimitTemperature, 25);
    EXPECT_EQ(snapshot.LastGoodTime, T1);
    // The alarm stays as the good cycle left it.
    EXPECT_TRUE(snapshot.Alarm);

    state.CycleDone(Cycle(StateGood, 26), T2);
    snapshot = state.Snapshot();
    EXPECT_TRUE(snapshot.Up);
    EXPECT_EQ(snapshot.GoodCycles, 2u);
    EXPECT_EQ(snapshot.LastGood->LimitTemperature, 26);
    EXPECT_EQ(snapshot.LastGoodTime, T2);
}

TEST(MetricsState, TheAlarmFollowsTheAlarmMode) {
    TMetricsState noCauses(0);
    noCauses.CycleDone(Cycle(StateGood, 25), T1);
    EXPECT_FALSE(noCauses.Snapshot().Alarm);
    // For the same faulty cycle, modes 0 and 512 give no alarm and mode 1 gives one, so only some
    // modes count the unit's fault.
    TMetricsState limitOnly(512);
    limitOnly.CycleDone(Cycle(StateGood, 25), T1);
    EXPECT_FALSE(limitOnly.Snapshot().Alarm);
    TMetricsState firstUnit(1);
    firstUnit.CycleDone(Cycle(StateGood, 25), T1);
    EXPECT_TRUE(firstUnit.Snapshot().Alarm);
}

// Lost: down until a good cycle, even once the port is back.
TEST(MetricsState, PortLostAndRestored) {
    TMetricsState state(1023);
    state.CycleDone(Cycle(StateGood, 25), T1);
    state.PortLost();
    TMetricsSnapshot snapshot = state.Snapshot();
    EXPECT_TRUE(snapshot.PortLost);
    EXPECT_FALSE(snapshot.Up);
    state.PortRestored();
    snapshot = state.Snapshot();
    EXPECT_FALSE(snapshot.PortLost);
    EXPECT_FALSE(snapshot.Up);
    state.CycleDone(Cycle(StateGood, 25), T2);
    EXPECT_TRUE(state.Snapshot().Up);
}

} // namespace
} // namespace korvinta
