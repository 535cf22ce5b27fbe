/*
 * Checks that MbapFrameSplitter cuts a TCP byte stream into Modbus TCP requests and that
 * MbapFraming converts between MBAP and RTU frames. A table feeds whole streams in one Feed call
 * and compares the frames and the partial flag. Other tests feed one byte at a time, call Silence
 * in the middle of a frame, turn a request into its RTU form and a reply back, and garble a reply.
 */
#include "sim/MbapFrameSplitter.h"
#include "sim/MbapFraming.h"

#include "sim/SimFrames.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

using namespace std::chrono_literals;

// Transaction 0x1234, protocol 0, unit 1, read of one holding register at 8.
const SimBytes MbapRead8{0x12, 0x34, 0, 0, 0, 6, 1, 3, 0, 8, 0, 1};
// A second request with another transaction and register, so the order of frames shows in the
// output.
const SimBytes MbapRead10{0x00, 0x07, 0, 0, 0, 6, 1, 3, 0, 10, 0, 1};

// One row: the stream fed at once, the frames expected from it, and whether unfinished bytes
// should remain held.
struct MbapSplitCase {
    std::string name;
    SimBytes stream;
    std::vector<SimBytes> frames;
    bool partial;
};

class MbapStreams : public ::testing::TestWithParam<MbapSplitCase> {};

TEST_P(MbapStreams, YieldTheRequestsInThem) {
    MbapFrameSplitter splitter;
    const MbapSplitCase& split = GetParam();
    EXPECT_EQ(FrameBytes(splitter.Feed(split.stream.data(), split.stream.size(), T0)),
              split.frames);
    EXPECT_EQ(splitter.HasPartial(), split.partial);
}

// header_only keeps just the 7 header bytes, so a partial remains. In the length rows, bytes 4 and
// 5 carry 0, 0x012C (300) or 1, and the expected result is no frame at all, so even the MbapRead8
// behind them is dropped. other_protocol has protocol 5 and length 3: 6 bytes plus 3 are skipped,
// and MbapRead8 after them is read.
INSTANTIATE_TEST_SUITE_P(
    Table, MbapStreams,
    ::testing::Values(
        MbapSplitCase{"one", MbapRead8, {MbapRead8}, false},
        MbapSplitCase{
            "two_in_one_read", Concat({MbapRead8, MbapRead10}), {MbapRead8, MbapRead10}, false},
        MbapSplitCase{"header_only", SimBytes(MbapRead8.begin(), MbapRead8.begin() + 7), {}, true},
        MbapSplitCase{"one_and_a_half",
                      Concat({MbapRead8, SimBytes(MbapRead10.begin(), MbapRead10.begin() + 9)}),
                      {MbapRead8},
                      true},
        // Length 0 and 300 cannot be Modbus: the stream has lost its framing.
        MbapSplitCase{"length_zero", Concat({{0, 1, 0, 0, 0, 0, 1}, MbapRead8}), {}, false},
        MbapSplitCase{"length_300", Concat({{0, 1, 0, 0, 0x01, 0x2C, 1}, MbapRead8}), {}, false},
        MbapSplitCase{"length_one", Concat({{0, 1, 0, 0, 0, 1, 1}, MbapRead8}), {}, false},
        // Another protocol's frame is skipped whole; what follows is still read.
        MbapSplitCase{"other_protocol",
                      Concat({{0, 1, 0, 5, 0, 3, 1, 3, 0}, MbapRead8}),
                      {MbapRead8},
                      false}),
    [](const ::testing::TestParamInfo<MbapSplitCase>& param) { return param.param.name; });

TEST(MbapFrameSplitter, CollectsAFrameByteByByteWithTheTimeOfItsFirstByte) {
    MbapFrameSplitter splitter;
    // All bytes but the last, at 1 ms apart; no frame may come out early.
    for (std::size_t index = 0; index + 1 < MbapRead8.size(); ++index) {
        EXPECT_TRUE(splitter.Feed(&MbapRead8[index], 1, T0 + index * 1ms).empty());
    }
    const auto frames = splitter.Feed(&MbapRead8.back(), 1, T0 + 20ms);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, MbapRead8);
    // The start is the first byte's time T0, not T0+20ms when the last byte came.
    EXPECT_EQ(frames[0].start, T0);
}

TEST(MbapFrameSplitter, ForgetsAPartialFrameAtTheSilence) {
    MbapFrameSplitter splitter;
    // Nine of the twelve bytes: the header plus two PDU bytes.
    splitter.Feed(MbapRead8.data(), 9, T0);
    EXPECT_TRUE(splitter.Silence().empty());
    EXPECT_FALSE(splitter.HasPartial());
    // The request fed a second later comes out alone, so the forgotten bytes did not join it.
    EXPECT_EQ(FrameBytes(splitter.Feed(MbapRead10.data(), MbapRead10.size(), T0 + 1s)),
              std::vector<SimBytes>{MbapRead10});
}

TEST(MbapFraming, TurnsTheRequestIntoAnRtuFrameAndTheReplyBack) {
    // The 6 leading MBAP bytes are gone; the unit and the PDU remain, in framed RTU form.
    EXPECT_EQ(MbapFraming::RtuRequest(MbapRead8), Framed({1, 3, 0, 8, 0, 1}));
    const SimBytes reply = MbapFraming::TcpReply(MbapRead8, Framed({1, 3, 2, 0, 3}));
    // The length 5 counts the unit, function, byte count and two data bytes; the transaction
    // 0x1234 is copied from the request and the RTU CRC is dropped.
    EXPECT_EQ(reply, (SimBytes{0x12, 0x34, 0, 0, 0, 5, 1, 3, 2, 0, 3}));
    EXPECT_EQ(MbapFraming::TcpReply(MbapRead8, Framed({1, 0x83, 2})),
              (SimBytes{0x12, 0x34, 0, 0, 0, 3, 1, 0x83, 2}));
    EXPECT_TRUE(MbapFraming::TcpReply(MbapRead8, {}).empty()) << "no reply stays no reply";
}

TEST(MbapFraming, GarbleSpoilsTheProtocolId) {
    SimBytes reply = MbapFraming::TcpReply(MbapRead8, Framed({1, 3, 2, 0, 3}));
    MbapFraming::Garble(reply);
    // Bytes 2 and 3 hold the protocol id, high byte first.
    EXPECT_NE((reply[2] << 8) | reply[3], 0);
}

} // namespace
} // namespace korvinta
