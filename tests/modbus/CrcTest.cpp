/*
 * Checks the CRC-16/MODBUS helpers. AppendCrc16 writes the checksum into the last two bytes of a
 * frame, low byte first; CheckCrc16 accepts only frames whose last two bytes match; Crc16 is the
 * raw routine over a byte range. Each known frame is rebuilt from its data and also corrupted by
 * one bit at every position.
 */
#include "modbus/Crc16.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace korvinta {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct CrcCase {
    Bytes frame; // complete frame, CRC last (low byte first)
};

class Crc16Frames : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crc16Frames, AppendFillsTheLastTwoBytesAndCheckAcceptsThem) {
    const Bytes& expected = GetParam().frame;
    // The copy keeps everything but the CRC and is zero-padded back to full length, so AppendCrc16
    // must overwrite the last two bytes rather than grow the frame.
    Bytes frame(expected.begin(), expected.end() - 2);
    frame.resize(expected.size(), 0x00);
    AppendCrc16(frame);
    EXPECT_EQ(frame, expected);
    EXPECT_TRUE(CheckCrc16(expected));
}

TEST_P(Crc16Frames, ChangingAnyByteFailsTheCheck) {
    const Bytes& good = GetParam().frame;
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes bad = good;
        // Flipping the lowest bit covers the CRC bytes too, so a wrong checksum is caught as well
        // as wrong data.
        bad[i] ^= 0x01;
        EXPECT_FALSE(CheckCrc16(bad)) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    KnownFrames, Crc16Frames,
    ::testing::Values(CrcCase{{0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC8}},
                      CrcCase{{0x01, 0x03, 0x02, 0x04, 0xD2, 0x3A, 0xD9}},
                      CrcCase{{0x01, 0x06, 0x00, 0x08, 0x04, 0xD2, 0x8A, 0x95}},
                      CrcCase{{0x01, 0x83, 0x02, 0xC0, 0xF1}}, CrcCase{{0x01, 0x07, 0x41, 0xE2}},
                      CrcCase{{0x01, 0x05, 0x00, 0x03, 0xFF, 0x00, 0x7C, 0x3A}},
                      CrcCase{{0x01, 0x10, 0x00, 0x28, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02,
                               0x20, 0x10}}));

TEST(Crc16, RawRoutineMatchesTheCheckValueOfTheStandard) {
    // "123456789" is the customary check string; CRC-16/MODBUS gives 0x4B37.
    const Bytes text{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(text.data(), text.size()), 0x4B37);
    // An empty range returns the initial register value unchanged.
    EXPECT_EQ(Crc16(nullptr, 0), 0xFFFF);
}

TEST(Crc16, OnlyTheLowByteWrongFailsTheCheck) {
    Bytes frame{0x01, 0x03, 0x02, 0x04, 0xD2, 0x3A, 0xD9};
    // With the CRC sent low byte first, index 5 is its low byte, changed here from 0x3A to 0x3B.
    frame[5] = 0x3B;
    EXPECT_FALSE(CheckCrc16(frame));
}

TEST(Crc16, FramesTooShortForACrc) {
    Bytes empty;
    Bytes one{0x01};
    EXPECT_THROW(AppendCrc16(empty), std::out_of_range);
    EXPECT_THROW(AppendCrc16(one), std::out_of_range);
    EXPECT_FALSE(CheckCrc16(empty));
    EXPECT_FALSE(CheckCrc16(one));
    // A two-byte frame holds no data, so its CRC is that of nothing, 0xFFFF, written as FF FF.
    Bytes justCrc{0x00, 0x00};
    AppendCrc16(justCrc);
    EXPECT_EQ(justCrc, (Bytes{0xFF, 0xFF}));
}

} // namespace
} // namespace korvinta
