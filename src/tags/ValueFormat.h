#pragma once

#include "platform/DateTime.h"

#include <string>

namespace korvinta {

// Whether a display format asks for a date or time: it holds any of the letters c d m y h n s t z
// (either case) or a / or : (which also covers the am/pm and a/p markers).
bool IsDateTimeFormat(const std::string& format);

// Plain number text: up to 15 significant digits, '.' as the decimal point, an exponent as in
// "1.5E-7"; "Nan", "Inf", "-Inf" for the special values.
std::string FloatToStr(double value);

// A number through a picture format: '0' a digit always shown, '#' a digit shown when
// significant, '.' the decimal point, ',' in the integer part groups thousands, "E+0"/"E-0" an
// exponent of at least as many digits as zeros; text before and after the picture (quotes
// removed) is copied as it stands.
std::string FormatFloat(const std::string& format, double value);

// A time stamp through a picture format: d dd ddd dddd ddddd (day, names, short date),
// m mm mmm mmmm (month, names; minutes right after an hour), yy yyyy, h hh, n nn, s ss, z zzz,
// t tt (short, long time), c (short date and long time), am/pm a/p ampm (12-hour clock), quoted
// text copied as it stands. Names and the date and time forms follow LC_TIME.
std::string FormatDateTimeText(const std::string& format, TDateTime value);

} // namespace korvinta
