/*
 * Checks the text forms of tag values. IsDateTimeFormat tells date and time pictures from number
 * pictures, FloatToStr gives the general number form, FormatFloat applies number pictures, and
 * FormatDateTimeText applies date and time pictures.
 */
#include "tags/ValueFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvinta {
namespace {

// Single letters such as c, t and S count as date and time patterns; an empty format and pictures
// built from 0, #, E or brackets do not.
TEST(ValueFormat, DateTimePatternsAreRecognised) {
    for (const char* format : {"hh:nn", "dd.mm.yyyy", "c", "t", "ZZZ", "am/pm", "a/p", "S"}) {
        EXPECT_TRUE(IsDateTimeFormat(format)) << format;
    }
    for (const char* format : {"", "0.00", "#,##0", "0.0E+00", "[0]", "x"}) {
        EXPECT_FALSE(IsDateTimeFormat(format)) << format;
    }
}

TEST(ValueFormat, FloatToStr) {
    // At most 15 significant digits are shown, so 1/3 stops after fifteen 3s. 123456789012345
    // stays plain while 1E15 and 1.5E-7 switch to exponent form, and negative zero prints as 0.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-2, "-2"},
        {100, "100"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e-7, "1.5E-7"},
        {-2.5e20, "-2.5E20"},
        {std::numeric_limits<double>::infinity(), "Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
        {std::nan(""), "Nan"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FloatToStr(value), text) << value;
    }
}

TEST(ValueFormat, FormatFloatPictures) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // Rounding is half away from zero, and 1.005, whose double lies just below 1.005, is still
    // expected to give 1.01. 9.995 carries to 10.00, # drops unneeded digits including the leading
    // zero, and quoted or bracketed text is copied as it stands.
    const Case cases[] = {
        {"0", 2.5, "3"}, // half away from zero
        {"0", -2.5, "-3"},
        {"0.00", 1.005, "1.01"},
        {"0.00", 9.995, "10.00"},
        {"0", -0.4, "0"},
        {"0.00", 3.14159, "3.14"},
        {"0.00", -2, "-2.00"},
        {"#.##", 0.5, ".5"},
        {"#.##", 2, "2"},
        {"0.0#", 1.25, "1.25"},
        {"0.0#", 1.2, "1.2"},
        {"000", 7, "007"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0", 12, "12"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.0E-0", 0.00123, "1.2E-3"},
        {"0.0E-0", 1230, "1.2E3"},
        {"\"T=\"0.0\" C\"", 21.44, "T=21.4 C"},
        {"[0]", 4, "[4]"},
        {"text", 4, "text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << c.value;
    }
    EXPECT_EQ(FormatFloat("0.00", std::nan("")), "Nan");
}

TEST(ValueFormat, FormatDateTimeTextPictures) {
    const TDateTime stamp = EncodeDateTime(2024, 3, 7, 14, 5, 9, 42);
    struct Case {
        const char* format;
        const char* text;
    };
    // mm right after an hour means minutes, so hh:mm gives 14:05; am/pm and a/p switch to a
    // 12-hour clock, in which midnight reads 12 am.
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-07 14:05:09.042"},
        {"d/m/yy", "7/3/24"},
        {"hh:mm", "14:05"}, // minutes right after an hour
        {"h:n:s z", "14:5:9 42"},
        {"hh:nn am/pm", "02:05 pm"},
        {"hh:nn AM/PM", "02:05 PM"},
        {"h a/p", "2 p"},
        {"'Date:' dd.mm", "Date: 07.03"},
        {"\"yyyy\" yyyy", "yyyy 2024"},
        {"DD.MM.YYYY", "07.03.2024"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDateTimeText(c.format, stamp), c.text) << c.format;
    }
    EXPECT_EQ(FormatDateTimeText("hh am/pm", EncodeDateTime(2024, 3, 7, 0, 0, 0, 0)), "12 am");
    // Names and locale forms come from the platform's formatting.
    EXPECT_EQ(FormatDateTimeText("mmm", stamp), FormatDateTime("%b", stamp));
    EXPECT_EQ(FormatDateTimeText("dddd", stamp), FormatDateTime("%A", stamp));
    EXPECT_EQ(FormatDateTimeText("c", stamp), FormatDateTime("%x %X", stamp));
    EXPECT_EQ(FormatDateTimeText("tt", stamp), FormatDateTime("%X", stamp));
}

} // namespace
} // namespace korvinta
