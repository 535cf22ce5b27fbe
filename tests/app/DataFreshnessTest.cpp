/*
 * Tests TDataFreshness, which follows poll cycles after Start. It keeps the time of the last good
 * cycle, the count of failed cycles in a row and whether the port is lost, and builds a status
 * line from them. Each case calls Start, feeds CycleDone results and port events, then checks
 * Stale, LastGood, FailedInRow and StatusText.
 */
#include "app/DataFreshness.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

// Two times 14 s apart; the status shows only the time of day.
const TDateTime At120431 = EncodeDateTime(2026, 3, 2, 12, 4, 31, 0);
const TDateTime At120445 = EncodeDateTime(2026, 3, 2, 12, 4, 45, 0);

TEST(DataFreshnessTest, NothingToSayBeforeTheFirstCycle) {
    TDataFreshness freshness;
    freshness.Start();
    EXPECT_TRUE(freshness.Stale());
    // Before any good cycle there is no time to show.
    EXPECT_FALSE(freshness.LastGood());
    EXPECT_EQ(freshness.StatusText(), "");
}

TEST(DataFreshnessTest, AGoodCycleIsLive) {
    TDataFreshness freshness;
    freshness.Start();
    freshness.CycleDone(true, At120431);
    EXPECT_FALSE(freshness.Stale());
    EXPECT_EQ(freshness.LastGood(), At120431);
    EXPECT_EQ(freshness.StatusText(), "Последний опрос: 12:04:31 · сбоев подряд: 0");
}

TEST(DataFreshnessTest, FailedCyclesKeepTheTimeOfTheLastGoodOneAndCount) {
    TDataFreshness freshness;
    freshness.Start();
    freshness.CycleDone(true, At120431);
    // Failed cycles with a later time leave LastGood at the earlier good one.
    freshness.CycleDone(false, At120445);
    freshness.CycleDone(false, At120445);
    EXPECT_TRUE(freshness.Stale());
    EXPECT_EQ(freshness.FailedInRow(), 2u);
    EXPECT_EQ(freshness.StatusText(), "Данные от 12:04:31 · сбоев подряд: 2");

    freshness.CycleDone(true, At120445);
    EXPECT_FALSE(freshness.Stale());
    EXPECT_EQ(freshness.FailedInRow(), 0u);
    EXPECT_EQ(freshness.StatusText(), "Последний опрос: 12:04:45 · сбоев подряд: 0");
}

TEST(DataFreshnessTest, AFirstCycleThatFailsHasNoDataYet) {
    TDataFreshness freshness;
    freshness.Start();
    freshness.CycleDone(false, At120431);
    EXPECT_TRUE(freshness.Stale());
    EXPECT_EQ(freshness.StatusText(), "Данных нет · сбоев подряд: 1");
}

TEST(DataFreshnessTest, ALostPortStaysStaleUntilAGoodCycleAfterItsReturn) {
    TDataFreshness freshness;
    freshness.Start();
    freshness.CycleDone(true, At120431);
    // While the port is lost, the status shows that instead of the failure count.
    freshness.PortLost();
    EXPECT_TRUE(freshness.Stale());
    EXPECT_TRUE(freshness.PortLostNow());
    EXPECT_EQ(freshness.StatusText(), "Данные от 12:04:31 · порт потерян");

    freshness.PortRestored();
    EXPECT_FALSE(freshness.PortLostNow());
    // Restoring the port clears the lost flag but not Stale.
    EXPECT_TRUE(freshness.Stale()) << "no cycle has read the values again yet";
    EXPECT_EQ(freshness.StatusText(), "Данные от 12:04:31 · сбоев подряд: 0");

    freshness.CycleDone(true, At120445);
    EXPECT_FALSE(freshness.Stale());
}

TEST(DataFreshnessTest, ANewConnectionForgetsTheOldOne) {
    TDataFreshness freshness;
    // These calls come before Start, which must then reset the count, the lost port and the last
    // good time.
    freshness.CycleDone(false, At120431);
    freshness.PortLost();
    freshness.Start();
    EXPECT_FALSE(freshness.PortLostNow());
    EXPECT_EQ(freshness.FailedInRow(), 0u);
    EXPECT_FALSE(freshness.LastGood());
}

} // namespace
} // namespace korvinta
