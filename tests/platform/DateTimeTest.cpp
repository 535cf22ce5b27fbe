/*
 * Checks the day-count date type: 1899-12-30 is day 0, whole days count from it, and the time of
 * day is the fraction of a day. The tests cover decoding back to fields, rejection of impossible
 * fields, whole-millisecond differences, conversion to and from system_clock points, and strftime
 * formatting.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace korvinta {
namespace {

TEST(DateTime, EncodesKnownDays) {
    // Expected day numbers: 1900-01-01 is two days after the zero day, and the day before the zero
    // day is -1.
    struct Case {
        int y, m, d;
        double days;
    } cases[] = {{1899, 12, 30, 0},
                 {1900, 1, 1, 2},
                 {1970, 1, 1, 25569},
                 {2000, 2, 29, 36585},
                 {1899, 12, 29, -1}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.y, c.m, c.d, 0, 0, 0, 0), c.days) << c.y << c.m << c.d;
    }
    // Six hours is a quarter of a day, so 06:00 on the zero day encodes as 0.25.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), 0.25);
}

TEST(DateTime, DecodeReversesEncodeToTheMillisecond) {
    // A time just before midnight with 999 ms checks that decoding the fraction does not round up
    // into the next second.
    const TDateTime value = EncodeDateTime(2026, 12, 16, 23, 59, 58, 999);
    const TDateTimeParts p = DecodeDateTime(value);
    EXPECT_EQ(p.Year, 2026);
    EXPECT_EQ(p.Month, 12);
    EXPECT_EQ(p.Day, 16);
    EXPECT_EQ(p.Hour, 23);
    EXPECT_EQ(p.Minute, 59);
    EXPECT_EQ(p.Second, 58);
    EXPECT_EQ(p.Millisecond, 999);
}

TEST(DateTime, RejectsImpossibleFields) {
    // 2025 is not a leap year, so February 29 throws, as do month 13 and hour 24.
    EXPECT_THROW(EncodeDateTime(2025, 2, 29, 0, 0, 0, 0), std::out_of_range);
    EXPECT_THROW(EncodeDateTime(2025, 13, 1, 0, 0, 0, 0), std::out_of_range);
    EXPECT_THROW(EncodeDateTime(2025, 1, 1, 24, 0, 0, 0), std::out_of_range);
}

TEST(DateTime, MillisecondsBetweenIsWholeAndSymmetric) {
    const TDateTime a = EncodeDateTime(2026, 1, 1, 12, 0, 0, 0);
    const TDateTime b = EncodeDateTime(2026, 1, 1, 12, 0, 1, 1);
    // One second plus one millisecond is 1001, whichever argument comes first.
    EXPECT_EQ(MilliSecondsBetween(a, b), 1001);
    EXPECT_EQ(MilliSecondsBetween(b, a), 1001);
    // One millisecond expressed as a day fraction must not truncate to 0.
    EXPECT_EQ(MilliSecondsBetween(a, a + 1.0 / MSecsPerDay), 1);
    EXPECT_EQ(MilliSecondsBetween(a, a), 0);
}

TEST(DateTime, TimePointRoundTripAndNow) {
    const auto point = std::chrono::system_clock::now();
    const TDateTime value = TimePointToDateTime(point);
    const auto back = DateTimeToTimePoint(value);
    const auto diff = std::chrono::duration_cast<std::chrono::milliseconds>(point - back).count();
    // A round trip through a double day count may drift below a millisecond, so 1 ms either way is
    // allowed.
    EXPECT_LE(std::llabs(diff), 1);
    // Now() read right after the capture must lie within 5 s of it.
    EXPECT_LE(MilliSecondsBetween(Now(), value), 5000);
}

TEST(DateTime, FormatsWithStrftime) {
    const TDateTime value = EncodeDateTime(2026, 3, 5, 7, 8, 9, 0);
    EXPECT_EQ(FormatDateTime("%Y-%m-%d %H:%M:%S", value), "2026-03-05 07:08:09");
    // 2026-03-05 is a Thursday; %a yields the abbreviated weekday name of the current locale,
    // "Thu" in the default C locale.
    EXPECT_EQ(FormatDateTime("%a", value), "Thu");
}

} // namespace
} // namespace korvinta
