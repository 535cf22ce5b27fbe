// A running alarm is heard once the sound system answers again: the alarm starts while the sound
// server takes the connection and never answers; that server goes, a working one comes up on the
// same socket, and the alarm is recorded from it.
//
// The sound library connects once for a whole process, so this is a program of its own.

#include "gui/AlarmSoundThread.h"
#include "gui/PulseServer.h"
#include "gui/WaveAnalysis.h"
#include "gui/WedgedSoundServer.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <memory>

namespace korvinta {
namespace {

using test::TPulseRecorder;

constexpr int Rate = TPulseRecorder::SampleRate;
// The sound library tries again every few seconds by itself.
constexpr int BackWithinMs = 30000;

TEST(AlarmRecovery, ARunningAlarmIsHeardOnceTheSoundSystemAnswers) {
    TempFolder folder;
    const auto socket = folder.Path() / "native";
    auto wedged = std::make_unique<test::TWedgedSoundServer>(socket);
    ASSERT_EQ(wedged->Failure(), "");
    setenv("PULSE_SERVER", wedged->Address().c_str(), 1);

    // No alarm.wav there: the built-in sound plays.
    AlarmSoundThread sound(folder.Path());
    sound.PlayLooping((folder.Path() / "alarm.wav").string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound.Fault().isEmpty(); }, 10000));
    EXPECT_NE(sound.Fault().toStdString().find("не отвечает"), std::string::npos)
        << sound.Fault().toStdString();

    wedged.reset();
    test::TPulseServer server(QString::fromStdString(socket.string()));
    if (!server.Failure().isEmpty()) {
        GTEST_SKIP() << "no private PulseAudio server, the alarm cannot be heard here: "
                     << server.Failure().toStdString();
    }
    TPulseRecorder recorder(server.Address(), test::TPulseServer::Monitor());
    ASSERT_TRUE(recorder.Failure().isEmpty()) << recorder.Failure().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound.Fault().isEmpty(); }, BackWithinMs))
        << sound.Fault().toStdString();
    // The sound made anew on the output that appeared, still looping.
    const std::size_t back = recorder.Count();
    QTest::qWait(2000);
    const auto samples = recorder.Samples(back + Rate / 2, recorder.Count());
    ASSERT_GE(samples.size(), static_cast<std::size_t>(Rate)) << "too short a recording";
    EXPECT_GT(test::Rms(samples), 0.05);
    EXPECT_GT(test::ToneLevel(samples, Rate, 880), 0.1);
    sound.Stop();
}

} // namespace
} // namespace korvinta
