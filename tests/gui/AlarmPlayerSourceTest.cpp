// Which sound the player chooses. Whether it is heard is checked on a real sound server in
// AlarmSoundTest.

#include "gui/AlarmPlayer.h"
#include "gui/WaveAnalysis.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace korvinta {
namespace {

namespace fs = std::filesystem;

// The player is built with bin_, and the installed copy is looked for at bin_/../share/korvinta,
// inside the same temporary folder.
class AlarmPlayerSource : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        bin_ = fs::path(dir_.path().toStdString()) / "bin";
        fs::create_directories(bin_);
    }

    fs::path Write(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        // Binary mode, so the wave bytes are written unchanged.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    static QUrl Local(const fs::path& file) {
        // The installed copy's path contains "bin/..", so it is normalised before it is compared
        // with the player's source.
        return QUrl::fromLocalFile(QString::fromStdString(file.lexically_normal().string()));
    }

    QTemporaryDir dir_;
    fs::path bin_;
};

TEST_F(AlarmPlayerSource, TheFileBesideTheProgram) {
    const auto file = Write(bin_ / "alarm.wav", test::SineWave(1000, 0.5, 44100, 0.5));
    AlarmPlayer player(bin_);
    player.PlayLooping(file.string());
    EXPECT_EQ(player.Source(), Local(file));
}

TEST_F(AlarmPlayerSource, TheInstalledCopyWhenTheFileIsMissing) {
    const auto installed = Write(bin_ / ".." / "share" / "korvinta" / "alarm.wav",
                                 test::SineWave(1000, 0.5, 44100, 0.5));
    AlarmPlayer player(bin_);
    player.PlayLooping((bin_ / "alarm.wav").string());
    EXPECT_EQ(player.Source(), Local(installed));
}

TEST_F(AlarmPlayerSource, TheBuiltInSoundWhenNoFileIsThere) {
    AlarmPlayer player(bin_);
    player.PlayLooping((bin_ / "alarm.wav").string());
    EXPECT_EQ(player.Source(), AlarmPlayer::BuiltInSound());
}

TEST_F(AlarmPlayerSource, TheBuiltInSoundWhenTheFileCannotBeRead) {
    const auto file = Write(bin_ / "alarm.wav", "this is no sound file");
    AlarmPlayer player(bin_);
    player.PlayLooping(file.string());
    // The unreadable file is not rejected at once, so the fallback to the built-in sound is
    // awaited for up to 10 seconds.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return player.Source() == AlarmPlayer::BuiltInSound(); }, 10000));
}

TEST_F(AlarmPlayerSource, TheFileAgainOnceItIsThere) {
    AlarmPlayer player(bin_);
    player.PlayLooping((bin_ / "alarm.wav").string());
    player.Stop();
    const auto file = Write(bin_ / "alarm.wav", test::SineWave(1000, 0.5, 44100, 0.5));
    // The source is resolved on each PlayLooping, so a file written after the first call is taken
    // up.
    player.PlayLooping(file.string());
    EXPECT_EQ(player.Source(), Local(file));
}

} // namespace
} // namespace korvinta
