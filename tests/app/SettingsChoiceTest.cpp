/*
 * Checks the settings dialog's model. The alarm-mode mask converts to and from ten cause boxes,
 * one bit per box. A choice opens with the stored settings. Applying a choice writes the settings
 * and returns a refresh-period message for the worker thread only when the period in seconds
 * differs from the one the dialog opened with.
 */
#include "app/SettingsChoice.h"

#include "app/ModBusThread.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

TAlarmBoxes Causes(std::initializer_list<int> ticked) {
    TAlarmBoxes causes{};
    // Indices are not checked; the callers here pass only 0 to 9.
    for (const int cause : ticked) {
        causes[cause] = true;
    }
    return causes;
}

TEST(AlarmCauses, MatchTheMaskBitByBit) {
    struct Case {
        std::uint16_t alarmMode;
        TAlarmBoxes causes;
    } cases[] = {
        {0, Causes({})},
        {15, Causes({0, 1, 2, 3})},
        {1, Causes({0})},
        {256, Causes({8})},
        {512, Causes({9})},
        {1023, Causes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {0x5555 & 1023, Causes({0, 2, 4, 6, 8})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlarmBoxes(c.alarmMode), c.causes) << c.alarmMode;
        // Each case is checked both ways, so the conversion is a round trip for masks below 1024.
        EXPECT_EQ(AlarmModeOf(c.causes), c.alarmMode) << c.alarmMode;
    }
    // 1024 | 3 = 1027: bit 10 is dropped and only boxes 0 and 1 remain.
    EXPECT_EQ(AlarmBoxes(1024 | 3), Causes({0, 1})) << "bits past the ten causes are no cause";
}

TEST(SettingsChoice, OpensWithTheSettings) {
    TProgramSettings settings;
    settings.CommunicationMode = 1;
    settings.RefreshTime = 150;
    settings.RefreshTimeMeasure = 2;
    settings.SoundMode = false;
    settings.AlarmMode = 512 | 2;
    const auto choice = SettingsChoiceOf(settings);
    EXPECT_EQ(choice.CommunicationMode, 1);
    EXPECT_EQ(choice.RefreshTime, 150u);
    EXPECT_EQ(choice.RefreshTimeMeasure, 2);
    EXPECT_FALSE(choice.SoundMode);
    // 512 | 2 ticks box 9 and box 1.
    EXPECT_EQ(choice.Alarms, Causes({1, 9}));
}

TEST(SettingsChoice, ApplyingSetsTheSettingsAndTellsTheThreadANewPeriod) {
    const auto period = [](std::uint32_t seconds) {
        // The message the thread expects: its refresh-time code, 0, and the period in seconds.
        return TThreadMessage{TModBusThread::RefreshTimeMessage, 0, std::intptr_t(seconds)};
    };
    struct Case {
        const char* what;
        std::uint32_t refreshTime;
        std::uint8_t measure;
        // The period in seconds that the dialog opened with; no message is returned when the
        // applied period equals it.
        std::uint32_t openedPeriod;
        std::uint32_t storedTime;
        std::optional<TThreadMessage> message;
    } cases[] = {
        {"1 min to 2 min", 2, 1, 60, 2, period(120)},
        {"60 s for 1 min: the same period", 60, 0, 60, 60, std::nullopt},
        {"back to the period the dialog opened with", 1, 1, 60, 1, std::nullopt},
        {"5 s become 10 s", 5, 0, 20, 10, period(10)},
        {"5 s become 10 s, as opened", 5, 0, 10, 10, std::nullopt},
        {"5 min stay", 5, 1, 20, 5, period(300)},
        {"100 h", 100, 2, 20, 100, period(360000)},
    };
    // Measure 0 is seconds, 1 minutes and 2 hours, so 2 min is 120 s and 100 h is 360 000 s; 5 s
    // are stored as 10, while 5 min stay 5.
    for (const auto& c : cases) {
        TProgramSettings settings;
        TSettingsChoice choice;
        choice.CommunicationMode = 1;
        choice.RefreshTime = c.refreshTime;
        choice.RefreshTimeMeasure = c.measure;
        choice.SoundMode = false;
        choice.Alarms = Causes({9});
        EXPECT_EQ(ApplySettingsChoice(choice, c.openedPeriod, settings), c.message) << c.what;
        EXPECT_EQ(settings.RefreshTime, c.storedTime) << c.what;
        EXPECT_EQ(settings.RefreshTimeMeasure, c.measure) << c.what;
        EXPECT_EQ(settings.CommunicationMode, 1) << c.what;
        EXPECT_FALSE(settings.SoundMode) << c.what;
        // Box 9 alone gives 1 << 9 = 512.
        EXPECT_EQ(settings.AlarmMode, 512) << c.what;
    }
}

TEST(SettingsChoice, ApplyingLeavesWhatTheDialogDoesNotEdit) {
    TProgramSettings settings;
    settings.MemoryReadFunction = 4;
    settings.AlarmFile = "/opt/korvinta/alarm.wav";
    ApplySettingsChoice(TSettingsChoice{}, 60, settings);
    EXPECT_EQ(settings.MemoryReadFunction, 4);
    // This test never sets 6, so the default survives the apply.
    EXPECT_EQ(settings.MemoryWriteFunction, 6);
    EXPECT_EQ(settings.AlarmFile, "/opt/korvinta/alarm.wav");
    EXPECT_EQ(settings.AlarmMode, 0) << "no box ticked";
}

} // namespace
} // namespace korvinta
