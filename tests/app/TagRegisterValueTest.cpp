#include "app/TagRegisterValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvinta {
namespace {

struct ValueCase {
    double TagValue;
    std::int16_t Register;
    std::uint16_t Word;
};

TEST(TagRegisterValue, WholeNumbersKeepTheirLow16Bits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ValueCase cases[] = {
        {0, 0, 0},           {85, 85, 85}, {-5, -5, 0xFFFB},
        {65535, -1, 65535},  // a register read unsigned comes back signed
        {70000, 4464, 4464}, // 0x11170
        {3e9, 0, 24064},     // beyond 32 bits only the 64-bit conversion sees a number
        {1.5, 0, 0},         // not a whole number
        {-0.25, 0, 0},       {1e20, 0, 0}, // written with an exponent
        {nan, 0, 0},         {inf, 0, 0},  {-inf, 0, 0},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(TagRegisterValue(c.TagValue), c.Register) << c.TagValue;
        EXPECT_EQ(TagRegisterWord(c.TagValue), c.Word) << c.TagValue;
    }
}

} // namespace
} // namespace korvinta
