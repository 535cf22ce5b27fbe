/*
 * Checks that RtuFrameSplitter finds RTU requests in a byte stream by working out each frame's
 * length, from a fixed size or from a byte count, and by checking the CRC. A table feeds whole
 * streams at once and expects no bytes held afterwards. Other tests cover requests arriving in
 * pieces, late byte counts, Silence discarding or completing what is held, functions of unknown
 * length, and random noise.
 */
#include "sim/RtuFrameSplitter.h"

#include "sim/SimFrames.h"

#include <gtest/gtest.h>

#include <random>

namespace korvinta {
namespace {

using namespace std::chrono_literals;

// Six bytes plus CRC, 8 in all; Write10 is the same size.
const SimBytes Read8 = Framed({1, 3, 0, 8, 0, 1});
const SimBytes Write10 = Framed({1, 6, 0, 10, 0, 30});
// Function 16 with a byte count of 4: 7 bytes up to and including the count, 4 data bytes and 2
// CRC bytes, 13 in all.
const SimBytes Multiple = Framed({1, 16, 0, 10, 0, 2, 4, 0, 30, 0, 60});

struct SplitCase {
    std::string name;
    SimBytes stream;
    std::vector<SimBytes> frames;
};

class RtuStreams : public ::testing::TestWithParam<SplitCase> {};

// Every stream is fed at T0 in one call, and afterwards nothing may be held.
TEST_P(RtuStreams, YieldTheRequestsInThem) {
    RtuFrameSplitter splitter;
    const SplitCase& split = GetParam();
    EXPECT_EQ(FrameBytes(splitter.Feed(split.stream.data(), split.stream.size(), T0)),
              split.frames);
    EXPECT_FALSE(splitter.HasPartial());
}

SimBytes WithBadCrc(SimBytes frame) {
    // Flipping the lowest bit of the last CRC byte spoils the check.
    frame.back() ^= 0x01;
    return frame;
}

// Three garbage bytes are skipped before Read8. Function 7 is only 2 bytes plus CRC. A byte count
// of 0xFE cannot match 3 registers, which need 6 bytes, so that prefix is dropped and Read8 behind
// it is found.
INSTANTIATE_TEST_SUITE_P(
    Table, RtuStreams,
    ::testing::Values(
        SplitCase{"OneRequest", Read8, {Read8}},
        SplitCase{"TwoInOneBurst", Concat({Read8, Write10}), {Read8, Write10}},
        SplitCase{"CountedLength", Concat({Multiple, Read8}), {Multiple, Read8}},
        SplitCase{"GarbageInFront", Concat({{0x55, 0xAA, 0x00}, Read8}), {Read8}},
        SplitCase{"BadCrcIgnored", Concat({WithBadCrc(Read8), Write10}), {Write10}},
        SplitCase{"ShortFixedLength", Framed({1, 7}), {Framed({1, 7})}},
        SplitCase{"ImpossibleByteCount", Concat({{1, 16, 0, 0, 0, 3, 0xFE}, Read8}), {Read8}}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return param.param.name; });

TEST(RtuFrameSplitter, ARequestArrivingInPiecesStartsWithItsFirstByte) {
    RtuFrameSplitter splitter;
    // The frame's start is T0+1ms, from the first piece.
    EXPECT_TRUE(splitter.Feed(Read8.data(), 3, T0 + 1ms).empty());
    EXPECT_TRUE(splitter.HasPartial());
    EXPECT_TRUE(splitter.Feed(Read8.data() + 3, 4, T0 + 2ms).empty());
    const auto frames = splitter.Feed(Read8.data() + 7, 1, T0 + 3ms);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, Read8);
    EXPECT_EQ(frames[0].start, T0 + 1ms);
}

TEST(RtuFrameSplitter, AByteCountArrivingLaterIsWaitedFor) {
    RtuFrameSplitter splitter;
    // The byte count is the seventh byte, so 5 bytes cannot yet give a length; 9 bytes do, and the
    // rest completes it.
    EXPECT_TRUE(splitter.Feed(Multiple.data(), 5, T0).empty());
    EXPECT_TRUE(splitter.Feed(Multiple.data() + 5, 4, T0).empty());
    EXPECT_EQ(FrameBytes(splitter.Feed(Multiple.data() + 9, Multiple.size() - 9, T0)),
              std::vector<SimBytes>{Multiple});
}

TEST(RtuFrameSplitter, SilenceDiscardsAHalfRequest) {
    RtuFrameSplitter splitter;
    // Silence after half a request yields nothing and clears it, so the same request fed again
    // comes out whole.
    EXPECT_TRUE(splitter.Feed(Read8.data(), 5, T0).empty());
    EXPECT_TRUE(splitter.Silence().empty());
    EXPECT_FALSE(splitter.HasPartial());
    EXPECT_EQ(FrameBytes(splitter.Feed(Read8.data(), Read8.size(), T0)),
              std::vector<SimBytes>{Read8});
}

TEST(RtuFrameSplitter, SilenceStillFindsARequestBehindAStuckPrefix) {
    // A byte count of 0x20 announces a longer request, so the read behind it waits until the
    // line is quiet.
    RtuFrameSplitter splitter;
    // A quantity of 16 registers with a count of 0x20 makes the splitter wait for 41 bytes, while
    // only 15 arrive.
    const SimBytes stream = Concat({{0x01, 0x10, 0, 0, 0, 0x10, 0x20}, Read8});
    EXPECT_TRUE(splitter.Feed(stream.data(), stream.size(), T0).empty());
    EXPECT_EQ(FrameBytes(splitter.Silence()), std::vector<SimBytes>{Read8});
}

TEST(RtuFrameSplitter, AFunctionOfUnknownLengthEndsAtTheSilence) {
    RtuFrameSplitter splitter;
    // Function 0x2B gives no length, so the frame is held until Silence, which then checks its
    // CRC.
    const SimBytes identify = Framed({1, 0x2B, 0x0E, 0x01, 0x00});
    EXPECT_TRUE(splitter.Feed(identify.data(), identify.size(), T0).empty());
    EXPECT_EQ(FrameBytes(splitter.Silence()), std::vector<SimBytes>{identify});

    const SimBytes damaged = WithBadCrc(identify);
    EXPECT_TRUE(splitter.Feed(damaged.data(), damaged.size(), T0).empty());
    EXPECT_TRUE(splitter.Silence().empty());
    EXPECT_FALSE(splitter.HasPartial());
}

TEST(RtuFrameSplitter, NoiseNeverYieldsAFrameWithABadCrcNorGrowsWithoutBound) {
    // The fixed seed 7 makes the 200 rounds of 64 bytes the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    RtuFrameSplitter splitter;
    for (int round = 0; round < 200; ++round) {
        SimBytes noise(64);
        for (std::uint8_t& b : noise) {
            b = static_cast<std::uint8_t>(byte(random));
        }
        for (const ReceivedFrame& frame : splitter.Feed(noise.data(), noise.size(), T0)) {
            EXPECT_TRUE(CheckCrc16(frame.bytes));
        }
    }
    for (const ReceivedFrame& frame : splitter.Silence()) {
        EXPECT_TRUE(CheckCrc16(frame.bytes));
    }
    // After Silence nothing is held, and a clean request is still found.
    EXPECT_FALSE(splitter.HasPartial());
    EXPECT_EQ(FrameBytes(splitter.Feed(Read8.data(), Read8.size(), T0)),
              std::vector<SimBytes>{Read8});
}

} // namespace
} // namespace korvinta
