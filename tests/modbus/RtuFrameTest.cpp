/*
 * Table-driven checks of two free functions. RtuReplyVerdict sorts a received reply by its bytes
 * and the port's read result. RtuBytesStillToRead reads a partial reply header and says how many
 * more bytes to wait for. Each verdict case pairs a reply built with Framed, sometimes spoiled by
 * Garbled, with the verdict it must get. The case name also becomes the gtest parameter name.
 */
#include "modbus/RtuFrame.h"
#include "modbus/Framed.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

struct VerdictCase {
    const char* Name;
    BYTES Reply;
    TIOResult ReadResult;
    TRtuReplyVerdict Expected;
};

class RtuReplyVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(RtuReplyVerdictTest, Judges) {
    const VerdictCase& c = GetParam();
    EXPECT_EQ(RtuReplyVerdict(c.Reply, c.ReadResult), c.Expected);
}

// XOR with 0xFF changes the last byte whatever it held, so a frame that passed its CRC check no
// longer does.
BYTES Garbled(BYTES frame) {
    frame.back() ^= 0xFF;
    return frame;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RtuReplyVerdictTest,
    ::testing::Values(
        VerdictCase{"Sound", Framed({1, 3, 2, 0, 9}), iorOK, {rrOk}},
        VerdictCase{"SoundException", Framed({1, 0x83, 2}), iorOK, {rrException, 2}},
        VerdictCase{"BadCrc", Garbled(Framed({1, 3, 2, 0, 9})), iorOK, {rrCrcError}},
        VerdictCase{"BadCrcOnAnException", Garbled(Framed({1, 0x83, 2})), iorOK, {rrCrcError}},
        VerdictCase{"Silence", {}, iorTimeOut, {rrNoReply}},
        VerdictCase{"CutShort", {1, 3, 2}, iorTimeOut, {rrIncomplete}},
        VerdictCase{"TooShortToBeAFrame", {1, 3}, iorOK, {rrIncomplete}},
        VerdictCase{"PortFailed", {}, iorPortError, {rrPortError}},
        VerdictCase{"PortNotReady", {1}, iorNotReady, {rrPortError}}),
    [](const ::testing::TestParamInfo<VerdictCase>& param) { return param.param.Name; });

// Each count is the rest of one frame. For example, a byte count of 2 needs 2 data bytes plus 2
// CRC bytes, so 4 remain.
TEST(RtuBytesStillToReadTest, FollowsTheHeader) {
    EXPECT_EQ(RtuBytesStillToRead({1, 3, 2}), 4);     // two data bytes and the CRC
    EXPECT_EQ(RtuBytesStillToRead({1, 0x83, 2}), 2);  // an exception: its CRC
    EXPECT_EQ(RtuBytesStillToRead({1, 6, 0}), 5);     // an echo of 8 bytes
    EXPECT_EQ(RtuBytesStillToRead({1, 3, 255}), 253); // never past the longest frame
    EXPECT_EQ(RtuBytesStillToRead({1, 3}), 253);      // no header yet
}

} // namespace
} // namespace korvinta
