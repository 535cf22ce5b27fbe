/*
 * Tests where the alarm sound file is found. ProgramAlarmFile names alarm.wav in the program's
 * folder; ResolveAlarmFile takes the setting if that file exists, otherwise the copy at
 * <root>/share/korvinta/alarm.wav beside the bin folder, otherwise an empty path, meaning the
 * built-in sound. A temporary folder is laid out like an installation.
 */
#include "gui/AlarmFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace korvinta {
namespace {

namespace fs = std::filesystem;

// <root>/bin holds the program; <root>/share/korvinta the installed copy.
class AlarmFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        fs::create_directories(Bin());
    }

    fs::path Bin() const { return root_ / "bin"; }
    fs::path Installed() const { return root_ / "share" / "korvinta" / "alarm.wav"; }

    static void Touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        // Only the file's existence matters to resolution here, so a few bytes are enough.
        std::ofstream(file) << "RIFF";
    }

    QTemporaryDir dir_;
    fs::path root_;
};

TEST_F(AlarmFileTest, TheSettingIsAlarmWavInTheProgramsFolder) {
    EXPECT_EQ(ProgramAlarmFile("/usr/bin"), fs::path("/usr/bin/alarm.wav"));
}

TEST_F(AlarmFileTest, Resolution) {
    struct Case {
        std::string Name;
        bool Beside;
        bool InstalledCopy;
        fs::path Expected; // relative to root_, empty: the built-in sound
    };
    const Case cases[] = {
        {"beside the program", true, false, "bin/alarm.wav"},
        {"beside the program wins over the installed copy", true, true, "bin/alarm.wav"},
        {"the installed copy when none is beside the program", false, true,
         "share/korvinta/alarm.wav"},
        {"neither: the built-in sound", false, false, ""},
    };
    for (const auto& c : cases) {
        // Both places are cleared at the start of each case, so files from an earlier case do not
        // change its result.
        fs::remove_all(root_ / "share");
        fs::remove(Bin() / "alarm.wav");
        if (c.Beside) {
            Touch(Bin() / "alarm.wav");
        }
        if (c.InstalledCopy) {
            Touch(Installed());
        }
        // The setting is the default next to the program, as the program itself would set it.
        const fs::path resolved = ResolveAlarmFile(ProgramAlarmFile(Bin()), Bin());
        EXPECT_EQ(resolved, c.Expected.empty() ? fs::path() : root_ / c.Expected) << c.Name;
    }
}

TEST_F(AlarmFileTest, AnEmptySettingFallsBackToo) {
    Touch(Installed());
    // An empty setting still reaches the installed copy.
    EXPECT_EQ(ResolveAlarmFile("", Bin()), Installed());
}

} // namespace
} // namespace korvinta
