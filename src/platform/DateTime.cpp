/*
 * Converts TDateTime values to and from calendar fields, system clock time points and strftime
 * text. The day count comes from a civil-date algorithm that is shifted to the 1899-12-30 epoch.
 * Local time goes through localtime_r and mktime. Encoding checks every field and rejects
 * impossible dates by converting them back. Decoding rounds to whole milliseconds first.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace korvinta {
namespace {

// Days from 1899-12-30 to the civil date (proleptic Gregorian), by Howard Hinnant's algorithm.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day falls at the end of the year. For 1970-01-01
    // this gives y=1969, doy=306, doe=135080 and era=4, so the day is 0 from the Unix epoch, which
    // becomes 25569.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t daysFromUnixEpoch = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return daysFromUnixEpoch + 25569; // 1970-01-01 is day 25569
}

// Inverse of DaysFromCivil. For day 0: z=693899, era=4, doe=109511, yoe=299, doy=304, mp=9, which
// gives 1899-12-30.
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
    std::int64_t z = days - 25569 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

std::int64_t ToWholeMilliseconds(TDateTime value) {
    // Rounding instead of truncating keeps a value like 499.9999 ms, caused by binary fractions,
    // from decoding one millisecond short.
    return static_cast<std::int64_t>(std::llround(value * MSecsPerDay));
}

} // namespace

TDateTime TimePointToDateTime(std::chrono::system_clock::time_point point) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(point.time_since_epoch()).count();
    auto seconds = static_cast<std::time_t>(ms / 1000);
    auto millis = static_cast<int>(ms % 1000);
    // Floors negative counts so that millis stays in 0..999. For example -1 ms becomes second -1
    // plus 999 ms.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm local{};
    localtime_r(&seconds, &local);
    // A leap second (tm_sec 60) is clamped because EncodeDateTime rejects 60.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec == 60 ? 59 : local.tm_sec, millis);
}

TDateTime Now() {
    return TimePointToDateTime(std::chrono::system_clock::now());
}

std::chrono::system_clock::time_point DateTimeToTimePoint(TDateTime value) {
    const TDateTimeParts parts = DecodeDateTime(value);
    std::tm local{};
    local.tm_year = parts.Year - 1900;
    local.tm_mon = parts.Month - 1;
    local.tm_mday = parts.Day;
    local.tm_hour = parts.Hour;
    local.tm_min = parts.Minute;
    local.tm_sec = parts.Second;
    // -1 lets mktime work out daylight saving for the local time.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // time_t holds only whole seconds, so the milliseconds are added afterwards.
    return std::chrono::system_clock::from_time_t(seconds) +
           std::chrono::milliseconds(parts.Millisecond);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
        throw std::out_of_range("Invalid argument to date encode");
    }
    // An impossible day such as 2023-02-30 encodes as 2023-03-02; converting back gives a
    // different month, and that difference is how it is rejected.
    int checkYear = 0, checkMonth = 0, checkDay = 0;
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    CivilFromDays(days, checkYear, checkMonth, checkDay);
    if (checkMonth != month || checkDay != day) {
        throw std::out_of_range("Invalid argument to date encode");
    }
    // The fraction of a day: 12:00:00.000 is 43200000 / 86400000 = 0.5.
    const double time =
        (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / MSecsPerDay;
    // Before 1899-12-30 the time of day counts away from zero, as in the classic encoding.
    return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    // Works on the absolute value because negative stamps count the time away from zero. For
    // -1.25, ms=108000000 gives day 1 and 21600000 ms, so the result is day -1 at 06:00.
    std::int64_t ms = ToWholeMilliseconds(std::fabs(value));
    std::int64_t days = ms / 86400000;
    std::int64_t timeMs = ms % 86400000;
    if (value < 0) {
        days = -days;
    }
    TDateTimeParts parts;
    CivilFromDays(days, parts.Year, parts.Month, parts.Day);
    parts.Millisecond = static_cast<int>(timeMs % 1000);
    timeMs /= 1000;
    parts.Second = static_cast<int>(timeMs % 60);
    timeMs /= 60;
    parts.Minute = static_cast<int>(timeMs % 60);
    parts.Hour = static_cast<int>(timeMs / 60);
    return parts;
}

std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
    const std::int64_t diff = ToWholeMilliseconds(a) - ToWholeMilliseconds(b);
    // Each stamp is rounded on its own, so the result is whole milliseconds and never negative.
    return diff < 0 ? -diff : diff;
}

std::string FormatDateTime(const char* strftimeFormat, TDateTime value) {
    const TDateTimeParts parts = DecodeDateTime(value);
    // The struct tm is filled from the decoded fields instead of from mktime, so the text shows
    // exactly the stored local fields.
    std::tm local{};
    local.tm_year = parts.Year - 1900;
    local.tm_mon = parts.Month - 1;
    local.tm_mday = parts.Day;
    local.tm_hour = parts.Hour;
    local.tm_min = parts.Minute;
    local.tm_sec = parts.Second;
    local.tm_isdst = -1;
    const std::int64_t days = DaysFromCivil(parts.Year, static_cast<unsigned>(parts.Month),
                                            static_cast<unsigned>(parts.Day));
    // tm_wday counts from Sunday=0, so day 0 maps to 6 (Saturday). The second modulo keeps
    // negative days in range: day -7 gives (-1+7)%7 = 6.
    local.tm_wday = static_cast<int>(((days + 6) % 7 + 7) % 7); // 1899-12-30 was a Saturday
    char buffer[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral" // the format is the caller's by design
    const std::size_t length = std::strftime(buffer, sizeof buffer, strftimeFormat, &local);
#pragma GCC diagnostic pop
    // strftime returns 0 when the text would not fit in 256 bytes, and the result is then empty.
    return std::string(buffer, length);
}

} // namespace korvinta
