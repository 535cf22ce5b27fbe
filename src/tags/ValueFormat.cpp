/*
 * Turns numbers and date-times into text under picture strings. FloatToStr gives a general form of
 * 15 significant digits with a capital E exponent. FormatFloat splits its picture into a literal
 * prefix and suffix, a digit body of 0, #, '.' and ',' and an optional exponent, then builds the
 * digits through FixedDigits or std::to_chars and fits them to the picture's minimum and maximum
 * digit counts. FormatDateTimeText walks its format from left to right, copying quoted text,
 * matching am/pm markers and turning runs of one letter into date or time fields. IsDateTimeFormat
 * reports whether a format holds any date or time letter or separator.
 */
#include "tags/ValueFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace korvinta {
namespace {

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithAt(const std::string& text, std::size_t at, std::string_view word) {
    // The subtraction cannot wrap, because every call passes an index below text.size().
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Case-insensitive on the text side only, so `word` must be lower case.
        if (Lower(text[at + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

bool ContainsWord(const std::string& text, std::string_view word) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (StartsWithAt(text, i, word)) {
            return true;
        }
    }
    return false;
}

std::string WithoutQuotes(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c != '"' && c != '\'') {
            result += c;
        }
    }
    return result;
}

// Longer numbers are never cut: Padded(2024, 2) stays 2024.
std::string Padded(long long value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

// The value's text in `format`; a negative precision asks for the shortest exact form.
std::string CharsOf(double value, std::chars_format format, int precision) {
    // 340 characters hold the longest fixed form of any double, and the precision adds room for
    // the requested digits.
    std::string buffer(340 + static_cast<std::size_t>(std::max(precision, 0)), '\0');
    char* const first = buffer.data();
    char* const last = first + buffer.size();
    const auto result = precision < 0 ? std::to_chars(first, last, value, format)
                                      : std::to_chars(first, last, value, format, precision);
    // to_chars writes no terminator; the string is cut to what it wrote.
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    return buffer;
}

// |value| with `decimals` fraction digits, rounded half away from zero on its shortest decimal
// form, so 2.5 gives 3 and 1.005 gives 1.01 as a reader expects.
std::string FixedDigits(double value, std::size_t decimals) {
    std::string text = CharsOf(std::fabs(value), std::chars_format::fixed, -1);
    const std::size_t dot = text.find('.');
    std::string digits = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    // Rounding looks at the first dropped digit of the shortest decimal form, not at the binary
    // value: 1.005 prints as 1.005, so 2 decimals round up to 1.01.
    const bool roundUp = fraction.size() > decimals && fraction[decimals] >= '5';
    fraction.resize(decimals, '0');
    std::string all = digits + fraction;
    if (roundUp) {
        std::size_t i = all.size();
        // Carry: 9.99 with 1 decimal gives all = 99; both nines become 0 and a 1 is prepended, so
        // 100 turns into 10.0.
        while (i > 0 && all[i - 1] == '9') {
            all[--i] = '0';
        }
        if (i == 0) {
            all.insert(0, 1, '1');
        } else {
            ++all[i - 1];
        }
    }
    const std::size_t intLength = all.size() - decimals;
    return decimals == 0 ? all : all.substr(0, intLength) + "." + all.substr(intLength);
}

std::string GroupThousands(const std::string& digits) {
    std::string result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose count of remaining digits is a multiple of 3:
        // 1234567 gives 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            result += ',';
        }
        result += digits[i];
    }
    return result;
}

// The parts of a FormatFloat picture.
struct TNumberPicture {
    std::string Prefix, Suffix;
    std::size_t MinInt = 0, MinFrac = 0, MaxFrac = 0, ExpDigits = 0;
    bool Grouping = false, Scientific = false, ExpAlwaysSigned = false;
    char ExpLetter = 'E';
};

TNumberPicture ParsePicture(const std::string& format, std::size_t first) {
    TNumberPicture picture;
    std::size_t begin = first;
    // A '.' or ',' just before the first 0 or # belongs to the body, so '.00' keeps its point.
    while (begin > 0 && (format[begin - 1] == '.' || format[begin - 1] == ',')) {
        --begin;
    }
    std::size_t end = first;
    while (end < format.size() && std::strchr("0#.,", format[end]) != nullptr) {
        ++end;
    }
    const std::string body = format.substr(begin, end - begin);
    // An exponent is E or e, then + or -, then at least one 0; anything else after the body falls
    // into the suffix.
    if (end + 1 < format.size() && Lower(format[end]) == 'e' &&
        (format[end + 1] == '+' || format[end + 1] == '-')) {
        std::size_t digitsEnd = end + 2;
        while (digitsEnd < format.size() && format[digitsEnd] == '0') {
            ++digitsEnd;
        }
        if (digitsEnd > end + 2) {
            picture.Scientific = true;
            picture.ExpLetter = format[end];
            picture.ExpAlwaysSigned = format[end + 1] == '+';
            picture.ExpDigits = digitsEnd - end - 2;
            end = digitsEnd;
        }
    }
    picture.Prefix = WithoutQuotes(format.substr(0, begin));
    picture.Suffix = WithoutQuotes(format.substr(end));
    const std::size_t dot = body.find('.');
    const std::string intPart = body.substr(0, dot);
    const std::string fracPart = dot == std::string::npos ? "" : body.substr(dot + 1);
    // Zeros set minimum digits and # only allows more: '#,##0.0#' gives MinInt 1, grouping,
    // MinFrac 1 and MaxFrac 2.
    picture.MinInt = static_cast<std::size_t>(std::count(intPart.begin(), intPart.end(), '0'));
    picture.Grouping = intPart.find(',') != std::string::npos;
    picture.MinFrac = static_cast<std::size_t>(std::count(fracPart.begin(), fracPart.end(), '0'));
    picture.MaxFrac = picture.MinFrac +
                      static_cast<std::size_t>(std::count(fracPart.begin(), fracPart.end(), '#'));
    return picture;
}

} // namespace

bool IsDateTimeFormat(const std::string& format) {
    for (char c : format) {
        // strchr also matches the terminating null, so a '\0' character is excluded explicitly.
        if (std::strchr("cdmyhnstz/:", Lower(c)) != nullptr && c != '\0') {
            return true;
        }
    }
    return false;
}

std::string FloatToStr(double value) {
    if (std::isnan(value)) {
        return "Nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Inf" : "-Inf";
    }
    if (value == 0) {
        return "0";
    }
    // 15 significant digits; an exponent such as e+07 is rewritten below.
    std::string text = CharsOf(value, std::chars_format::general, 15);
    const std::size_t e = text.find('e');
    if (e == std::string::npos) {
        return text;
    }
    std::string exponent = text.substr(e + 2);
    // Leading exponent zeros are dropped but one digit is kept, and a plus sign is not written:
    // 1.5e+07 becomes 1.5E7, 2e-05 becomes 2E-5.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, e) + "E" + (text[e + 1] == '-' ? "-" : "") + exponent;
}

std::string FormatFloat(const std::string& format, double value) {
    if (!std::isfinite(value)) {
        return FloatToStr(value);
    }
    const std::size_t first = format.find_first_of("0#");
    // A picture with no digit placeholder prints only its literal text.
    if (first == std::string::npos) {
        return WithoutQuotes(format);
    }
    const TNumberPicture picture = ParsePicture(format, first);
    // In scientific form MaxFrac is also the mantissa's precision.
    const int precision = static_cast<int>(picture.MaxFrac);
    std::string number = picture.Scientific
                             ? CharsOf(std::fabs(value), std::chars_format::scientific, precision)
                             : FixedDigits(value, picture.MaxFrac);
    std::string exponent;
    if (picture.Scientific) {
        const std::size_t e = number.find('e');
        // to_chars writes e+NN or e-NN; stoi reads the signed exponent.
        const int exp = std::stoi(number.substr(e + 1));
        number.resize(e);
        exponent = std::string(1, picture.ExpLetter) +
                   (exp < 0 ? "-" : (picture.ExpAlwaysSigned ? "+" : "")) +
                   Padded(std::abs(exp), picture.ExpDigits);
    }
    const std::size_t dot = number.find('.');
    std::string intDigits = number.substr(0, dot);
    std::string fracDigits = dot == std::string::npos ? "" : number.substr(dot + 1);
    // Zero digits beyond MinFrac are optional and removed: 1.5 under '0.0#' prints 1.5, not 1.50.
    while (fracDigits.size() > picture.MinFrac && fracDigits.back() == '0') {
        fracDigits.pop_back();
    }
    // With no 0 before the point, a zero integer part is dropped: 0.5 under '#.##' gives .5.
    if (intDigits == "0" && picture.MinInt == 0 && !picture.Scientific) {
        intDigits.clear();
    }
    if (intDigits.size() < picture.MinInt) {
        intDigits.insert(0, picture.MinInt - intDigits.size(), '0');
    }
    // A result that rounds to all zeros gets no minus sign: -0.001 under '0.00' gives 0.00.
    const bool nonZero = (intDigits + fracDigits).find_first_not_of('0') != std::string::npos;
    std::string text = picture.Grouping ? GroupThousands(intDigits) : intDigits;
    if (!fracDigits.empty()) {
        text += "." + fracDigits;
    }
    const std::string sign = value < 0 && nonZero ? "-" : "";
    return picture.Prefix + sign + text + exponent + picture.Suffix;
}

std::string FormatDateTimeText(const std::string& format, TDateTime value) {
    const TDateTimeParts parts = DecodeDateTime(value);
    // An am/pm marker anywhere in the format switches every h field to 12-hour form.
    const bool twelveHour = ContainsWord(format, "am/pm") || ContainsWord(format, "a/p") ||
                            ContainsWord(format, "ampm");
    std::string out;
    bool afterHour = false; // an 'm' right after an hour means minutes
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char lc = Lower(c);
        if (c == '"' || c == '\'') {
            // An unclosed quote copies the rest of the format and ends the loop.
            const std::size_t close = std::min(format.find(c, i + 1), format.size());
            out.append(format, i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (StartsWithAt(format, i, "am/pm")) {
            // The marker's own letters are copied, keeping their case: 'AM/PM' gives AM or PM.
            out += parts.Hour < 12 ? format.substr(i, 2) : format.substr(i + 3, 2);
            i += 5;
            continue;
        }
        if (StartsWithAt(format, i, "a/p")) {
            out += parts.Hour < 12 ? format[i] : format[i + 2];
            i += 3;
            continue;
        }
        if (StartsWithAt(format, i, "ampm")) {
            out += FormatDateTime("%p", value);
            i += 4;
            continue;
        }
        std::size_t run = 1;
        // Runs ignore case: 'Yy' is a run of two.
        while (i + run < format.size() && Lower(format[i + run]) == lc) {
            ++run;
        }
        const bool letter = std::strchr("cdmyhnstz", lc) != nullptr && lc != '\0';
        switch (lc) {
        case 'y':
            // One or two y give two digits, more give four: 2024 under yy is 24.
            out += run <= 2 ? Padded(parts.Year % 100, 2) : Padded(parts.Year, 4);
            break;
        case 'm':
            // One or two m right after an h field mean minutes: 'hh:mm' gives minutes because the
            // colon does not reset the flag, while 'mm/dd' gives the month.
            if (afterHour && run <= 2) {
                out += Padded(parts.Minute, run);
            } else if (run <= 2) {
                out += Padded(parts.Month, run);
            } else {
                out += FormatDateTime(run == 3 ? "%b" : "%B", value);
            }
            break;
        case 'd':
            if (run <= 2) {
                out += Padded(parts.Day, run);
            } else {
                out += FormatDateTime(run == 3 ? "%a" : (run == 4 ? "%A" : "%x"), value);
            }
            break;
        case 'h': {
            int hour = parts.Hour;
            if (twelveHour) {
                hour = hour % 12 == 0 ? 12 : hour % 12;
            }
            out += Padded(hour, std::min<std::size_t>(run, 2));
            break;
        }
        case 'n':
            out += Padded(parts.Minute, std::min<std::size_t>(run, 2));
            break;
        case 's':
            out += Padded(parts.Second, std::min<std::size_t>(run, 2));
            break;
        case 'z':
            // z and zz give unpadded milliseconds; three or more z give three digits.
            out += Padded(parts.Millisecond, run < 3 ? 1 : 3);
            break;
        case 't':
            out += FormatDateTime(run == 1 ? "%H:%M" : "%X", value);
            break;
        case 'c':
            out += FormatDateTime("%x %X", value);
            break;
        default:
            // Any other character, separators included, is copied as written, the whole run.
            out.append(run, c);
            break;
        }
        if (letter) {
            // Only date and time letters update the flag, so in 'hdm' the d clears it and the m
            // becomes a month.
            afterHour = lc == 'h';
        }
        i += run;
    }
    return out;
}

} // namespace korvinta
