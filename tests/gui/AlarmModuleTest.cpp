// The alarm when its player module cannot be loaded: told with the reason, and heard once the
// module is there again.

#include "gui/AlarmSoundThread.h"
#include "gui/ModuleFolder.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvinta {
namespace {

using namespace std::chrono_literals;

constexpr int WithinMs =
    static_cast<int>((AlarmSoundThread::FirstLookDelay + TSoundSystemWatch::AnswerTime +
                      AlarmSoundThread::LostLookInterval + 5s) /
                     1ms);

TEST(AlarmModule, AMissingPlayerModuleIsToldAndLoadedOnceItIsThere) {
    TempFolder folder;
    std::vector<TSoundSystemChange> changes;
    std::optional<test::ScopedModuleFolder> notInstalled(std::in_place, folder.Path());
    AlarmSoundThread sound(folder.Path());
    QObject::connect(&sound, &AlarmSoundThread::SoundSystemChanged,
                     [&](TSoundSystemChange change) { changes.push_back(change); });
    // Nothing is played: a sound being loaded when the test ends is left to the sound library's
    // own thread, which the end of the program does not wait for.

    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound.Fault().isEmpty(); }, WithinMs));
    const std::string fault = sound.Fault().toStdString();
    EXPECT_NE(fault.find("модуль звука не загружен"), std::string::npos) << fault;
    EXPECT_NE(fault.find("korvinta-alarm.so"), std::string::npos) << fault;
    EXPECT_EQ(changes, std::vector<TSoundSystemChange>{sscLost});

    // Installed again: the next look loads it, and the fault is no longer the module's.
    notInstalled.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sound.Fault().toStdString().find("модуль") == std::string::npos; }, WithinMs))
        << sound.Fault().toStdString();
}

} // namespace
} // namespace korvinta
