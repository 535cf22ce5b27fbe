/*
 * Checks the alarm sound file named by KORVINTA_ALARM_WAV. SetUp reads its bytes once per test and
 * parses them as a 16-bit WAVE, keeping both the raw bytes and the parsed wave. The tests then
 * check its format and length, its loudness, the two tones it alternates and its quiet ends. The
 * last test requires the built-in sound the alarm player reads from the program's resources to be
 * exactly those same bytes.
 */
#include "gui/AlarmPlayer.h"
#include "gui/WaveAnalysis.h"
#include "platform/FileText.h"

#include <gtest/gtest.h>

#include <QFile>

namespace korvinta {
namespace {

class AlarmWav : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = ReadFileText(KORVINTA_ALARM_WAV);
        auto wave = test::ParseWave(bytes_);
        ASSERT_TRUE(wave) << KORVINTA_ALARM_WAV << " is no 16-bit WAVE file";
        wave_ = *wave;
    }

    // Samples between two times in seconds, each converted by truncating time × rate. At 8000 Hz,
    // Slice(0.02, 0.23) takes samples 160 up to but not including 1840. Both times must lie within
    // the sound's length.
    std::vector<std::int16_t> Slice(double from, double to) const {
        const auto begin = wave_.Samples.begin();
        return {begin + static_cast<long>(from * wave_.SampleRate),
                begin + static_cast<long>(to * wave_.SampleRate)};
    }

    std::string bytes_;
    test::TWave wave_;
};

TEST_F(AlarmWav, IsMonoPcm16OfAboutOneSecond) {
    EXPECT_EQ(wave_.Format, 1);
    EXPECT_EQ(wave_.Channels, 1);
    EXPECT_EQ(wave_.BitsPerSample, 16);
    const double seconds = static_cast<double>(wave_.Samples.size()) / wave_.SampleRate;
    EXPECT_GE(seconds, 0.8);
    EXPECT_LE(seconds, 1.5);
}

TEST_F(AlarmWav, IsLoudAndNeverClipped) {
    EXPECT_GT(test::Peak(wave_.Samples), 0.5);
    EXPECT_LT(test::Peak(wave_.Samples), 0.9);
    EXPECT_GT(test::Rms(wave_.Samples), 0.3);
}

// Two tones, each in its own quarter second, each clearly dominant there.
TEST_F(AlarmWav, AlternatesTwoTones) {
    const auto high = Slice(0.02, 0.23);
    const auto low = Slice(0.27, 0.48);
    EXPECT_GT(test::ToneLevel(high, wave_.SampleRate, 880), 0.5);
    EXPECT_LT(test::ToneLevel(high, wave_.SampleRate, 660), 0.05);
    EXPECT_GT(test::ToneLevel(low, wave_.SampleRate, 660), 0.5);
    EXPECT_LT(test::ToneLevel(low, wave_.SampleRate, 880), 0.05);
}

// It loops without a click: both ends are at rest.
TEST_F(AlarmWav, StartsAndEndsSilently) {
    const auto& s = wave_.Samples;
    // 50 out of a 16-bit full scale of 32767 is about 0.15 %, so the wave starts and ends near
    // zero.
    EXPECT_LT(std::abs(s.front()), 50);
    EXPECT_LT(std::abs(s.back()), 50);
}

TEST_F(AlarmWav, IsBuiltIntoTheProgram) {
    // Qt resource paths begin with a colon, so one is put before the built-in sound's path to read
    // it through QFile.
    QFile builtIn(QStringLiteral(":") + AlarmPlayer::BuiltInSound().path());
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly)) << builtIn.fileName().toStdString();
    EXPECT_EQ(builtIn.readAll().toStdString(), bytes_);
}

} // namespace
} // namespace korvinta
