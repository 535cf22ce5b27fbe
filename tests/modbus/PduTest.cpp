// The parts of the protocol data units that do not depend on a framing.

#include "modbus/ModBusPdu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace korvinta {
namespace {

// Codes 0 to 12 map by position, and results are compared by name. Codes 0, 9 and 12 fall back to
// ioCommError, as does the unknown 0xFF.
TEST(ExceptionCodes, MapToTheirResults) {
    const std::string expected[] = {"ioCommError",
                                    "ioIllegalFunction",
                                    "ioIllegalRegAddress",
                                    "ioIllegalValue",
                                    "ioPLCError",
                                    "ioAcknowledge",
                                    "ioBusy",
                                    "ioNACK",
                                    "ioMemoryParityError",
                                    "ioCommError",
                                    "ioGatewayUnavailable",
                                    "ioDeviceGatewayFailedToRespond",
                                    "ioCommError"};
    // The array has 13 entries, which the uint8_t counter reaches safely.
    for (std::uint8_t code = 0; code < std::size(expected); ++code) {
        EXPECT_EQ(ProtocolIOResultName(ExceptionCodeResult(code)), expected[code])
            << "code " << int{code};
    }
    EXPECT_EQ(ExceptionCodeResult(0xFF), ioCommError);
}

// Examples: -1.5 truncates to -1, whose low 16 bits are 0xFFFF. 65536*3+2 keeps 2. -65536e10 is a
// multiple of 65536 and gives 0. 1e300 still yields some value, while NaN and -infinity yield
// none.
TEST(RegisterValues, TruncateTowardZeroAndKeepTheLow16Bits) {
    EXPECT_EQ(RegisterValue(1234.9), 1234);
    EXPECT_EQ(RegisterValue(-0.9), 0);
    EXPECT_EQ(RegisterValue(-1.5), 0xFFFF);
    EXPECT_EQ(RegisterValue(65536.0 * 3 + 2), 2);
    EXPECT_EQ(RegisterValue(-65536.0 * 1e10), 0);
    EXPECT_EQ(RegisterValue(1e300).has_value(), true);
    EXPECT_FALSE(RegisterValue(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(RegisterValue(-std::numeric_limits<double>::infinity()));
}

// Bits go low bit first: 0x81 sets items 0 and 7, and 0x01 sets item 8. Items 9 and 17 lie past
// the data. Registers are high byte first, so 0x81,0x01 is 0x8101. A lone byte, or a word starting
// at index 1, has no second byte and reads 0.
TEST(PackedData, ItemsTheDataDoesNotReachAreZero) {
    const BYTES data{0x81, 0x01};
    EXPECT_EQ(UnpackBits(data, 10), (TArrayOfDouble{1, 0, 0, 0, 0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(UnpackBits(data, 18).back(), 0);
    EXPECT_EQ(UnpackRegisters(data, 2), (TArrayOfDouble{0x8101, 0}));
    EXPECT_EQ(UnpackRegisters(BYTES{0x12}, 1), TArrayOfDouble{0});
    EXPECT_EQ(PduWord(data, 1), 0);
    EXPECT_EQ(PduWord(data, 0), 0x8101);
}

} // namespace
} // namespace korvinta
