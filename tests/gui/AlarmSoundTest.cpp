// The alarm as the operator hears it: played as the window plays it, on the sound thread, on a
// private sound server, recorded from the server's null sink.

#include "gui/AlarmSoundThread.h"
#include "gui/PulseServer.h"
#include "gui/WaveAnalysis.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

namespace korvinta {
namespace {

namespace fs = std::filesystem;
using test::TPulseRecorder;

constexpr int Rate = TPulseRecorder::SampleRate;
// Longer than two passes of a one-second sound, so the end of the take shows the loop.
constexpr int PlayMs = 3000;
constexpr int AfterStopMs = 1500;

struct TTake {
    std::vector<std::int16_t> Playing;   // the last 1.4 s before Stop
    std::vector<std::int16_t> AfterStop; // from 0.8 s after Stop on
};

class AlarmSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = test::StartPulseServerForThisProcess(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!server_->Failure().isEmpty()) {
            GTEST_SKIP() << "no private PulseAudio server, the alarm cannot be heard here: "
                         << server_->Failure().toStdString();
        }
        ASSERT_TRUE(dir_.isValid());
        bin_ = fs::path(dir_.path().toStdString()) / "bin";
        fs::create_directories(bin_);
    }

    TTake Record(const fs::path& file) {
        TPulseRecorder recorder(server_->Address(), test::TPulseServer::Monitor());
        EXPECT_TRUE(recorder.Failure().isEmpty()) << recorder.Failure().toStdString();
        AlarmSoundThread player(bin_);
        player.PlayLooping(file.string());
        QTest::qWait(PlayMs);
        EXPECT_EQ(player.Fault().toStdString(), "") << "the sound system answers";
        const std::size_t stopped = recorder.Count();
        player.Stop();
        QTest::qWait(AfterStopMs);
        return {recorder.Samples(stopped - Rate * 14 / 10, stopped),
                recorder.Samples(stopped + Rate * 8 / 10, recorder.Count())};
    }

    // Sound all through: no 100 ms stretch is quiet.
    static void ExpectContinuousSound(const std::vector<std::int16_t>& samples) {
        ASSERT_GE(samples.size(), static_cast<std::size_t>(Rate)) << "too short a recording";
        for (std::size_t at = 0; at + Rate / 10 <= samples.size(); at += Rate / 10) {
            const std::vector<std::int16_t> window(samples.begin() + static_cast<long>(at),
                                                   samples.begin() +
                                                       static_cast<long>(at + Rate / 10));
            EXPECT_GT(test::Rms(window), 0.05) << "quiet at " << at * 1000 / Rate << " ms";
        }
    }

    static void ExpectSilence(const std::vector<std::int16_t>& samples) {
        ASSERT_GE(samples.size(), static_cast<std::size_t>(Rate / 2)) << "too short a recording";
        EXPECT_LT(test::Peak(samples), 0.01);
    }

    static void ExpectBuiltInTones(const std::vector<std::int16_t>& samples) {
        EXPECT_GT(test::ToneLevel(samples, Rate, 880), 0.1);
        EXPECT_GT(test::ToneLevel(samples, Rate, 660), 0.1);
        EXPECT_LT(test::ToneLevel(samples, Rate, 1000), 0.03);
    }

    fs::path Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(bin_ / name, std::ios::binary) << bytes;
        return bin_ / name;
    }

    static std::unique_ptr<test::TPulseServer> server_;
    QTemporaryDir dir_;
    fs::path bin_;
};

std::unique_ptr<test::TPulseServer> AlarmSound::server_;

TEST_F(AlarmSound, TheFileLoopsUntilStopped) {
    // Half a second of 1 kHz: a sound unlike the built-in one, shorter than the take.
    const auto file = Write("alarm.wav", test::SineWave(1000, 0.5, 44100, 0.5));
    const TTake take = Record(file);
    ExpectContinuousSound(take.Playing);
    EXPECT_GT(test::ToneLevel(take.Playing, Rate, 1000), 0.2);
    EXPECT_LT(test::ToneLevel(take.Playing, Rate, 880), 0.03);
    ExpectSilence(take.AfterStop);
}

TEST_F(AlarmSound, TheBuiltInSoundWhenTheFileIsMissing) {
    const TTake take = Record(bin_ / "alarm.wav");
    ExpectContinuousSound(take.Playing);
    ExpectBuiltInTones(take.Playing);
    ExpectSilence(take.AfterStop);
}

TEST_F(AlarmSound, TheBuiltInSoundWhenTheFileCannotBeRead) {
    const TTake take = Record(Write("alarm.wav", "RIFF, but no sound"));
    ExpectContinuousSound(take.Playing);
    ExpectBuiltInTones(take.Playing);
    ExpectSilence(take.AfterStop);
}

} // namespace
} // namespace korvinta
