#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace korvinta {

// Days since 1899-12-30 in local time; the fraction is the time of day.
using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

// The current local date and time.
TDateTime Now();

TDateTime TimePointToDateTime(std::chrono::system_clock::time_point point);
std::chrono::system_clock::time_point DateTimeToTimePoint(TDateTime value);

// Local calendar date and time to a TDateTime and back. Fields are checked: a month of 13 or a
// minute of 60 raises std::out_of_range.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond);

struct TDateTimeParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
TDateTimeParts DecodeDateTime(TDateTime value);

// Whole milliseconds between two stamps, always >= 0. Both stamps are rounded to the nearest
// millisecond first so that the binary fractions of a day do not lose one.
std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b);

// Local date and time as text with a strftime format (%x, %X, %b... follow LC_TIME); "%f" is not
// supported, milliseconds come from DecodeDateTime.
std::string FormatDateTime(const char* strftimeFormat, TDateTime value);

} // namespace korvinta
