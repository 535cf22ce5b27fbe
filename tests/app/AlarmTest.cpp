/*
 * Drives TAlarm through the same calls the main window makes: each poll cycle goes to Decide, the
 * sound switch and accepted settings call PlayAlarm with AlarmSettingsChanged, connecting or
 * disconnecting calls Reset, and acknowledgement calls Acknowledge. The alarm's sound requests are
 * logged as strings in SoundCalls, so each scripted scenario compares the exact sequence of play
 * and stop calls and the final AlarmActive state. The acknowledgement scenarios also check each
 * Acknowledge result, the last TAlarmChange and Acknowledged. Further tests cover what Decide
 * reports when the alarm starts and ends, and the cause texts the alarm lists.
 */
#include "app/Alarm.h"

#include "app/AlarmCauses.h"
#include "app/SoundRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korvinta {
namespace {

// The main window's part in the alarm: its settings, its alarm and what its handlers do.
struct TWindow {
    // Members are built in the order written, and Sound and Alarm are each built from the member
    // above them, so this order must be kept.
    std::vector<std::string> SoundCalls;
    TSoundRecorder Sound{SoundCalls};
    TAlarm Alarm{Sound};
    TProgramSettings Settings;
    std::vector<TAlarmChange> Changes;

    // The alarm file's path is the one the expected play call names.
    TWindow() { Settings.AlarmFile = "/opt/korvinta/alarm.wav"; }

    // Every Decide result is kept, so tests can read the change any cycle reported, including the
    // last one.
    void Cycle(const TSRCParams& params) { Changes.push_back(Alarm.Decide(params, Settings)); }
    // The double click on the status bar's sound panel.
    void SoundSwitch() {
        // The switch flips first so that PlayAlarm sees the new setting. The scenarios show that
        // switching off during an alarm stops the sound and switching on starts it, unless the
        // alarm is acknowledged, where a stop is issued instead.
        Settings.SoundMode = !Settings.SoundMode;
        Alarm.PlayAlarm(AlarmSettingsChanged, Settings);
    }
    // The settings dialog accepted with a new mask.
    void Configure(std::uint16_t alarmMode) {
        Settings.AlarmMode = alarmMode;
        Alarm.PlayAlarm(AlarmSettingsChanged, Settings);
    }
    // Connecting and disconnecting both call Reset, which the scenarios show stops a sounding
    // alarm and forgets the alarm, its causes and any acknowledgement.
    void ConnectOrDisconnect() { Alarm.Reset(Settings); }
    // "Квитировать" on the strip, or Ctrl+K.
    void Acknowledge() { Acknowledged.push_back(Alarm.Acknowledge(Settings, 1000)); }
    // What each acknowledgement returned, in order. Every acknowledgement passes the time 1000,
    // the value AcknowledgedAt is expected to report.
    std::vector<bool> Acknowledged;
};

// The logged form of a play request: the word play followed by the alarm file's path.
const std::string Play = "play /opt/korvinta/alarm.wav";
const std::string Stop = "stop";

// Four units, all on, both sensors in use, 25 °C against a limit of 30 °C.
TSRCParams Quiet() {
    // Internal and external at 25 against a limit of 30 stay below it whichever sensor is used, so
    // only a changed unit or temperature can raise the alarm.
    TSRCParams params;
    params.ConditionerCount = 4;
    for (int n = 1; n <= 4; ++n) {
        params.Conditioners[n].UnitState = 1;
    }
    params.LimitTemperature = 30;
    params.InternalTemperature = 25;
    params.ExternalTemperature = 25;
    return params;
}

// The quiet record with one unit's state replaced; state 2 is the fault most scenarios use.
TSRCParams UnitState(int n, std::int32_t state) {
    TSRCParams params = Quiet();
    params.Conditioners[n].UnitState = state;
    return params;
}

TSRCParams Temperatures(std::uint8_t sensorMode, std::int16_t internal, std::int16_t external) {
    TSRCParams params = Quiet();
    params.SensorMode = sensorMode;
    params.InternalTemperature = internal;
    params.ExternalTemperature = external;
    return params;
}

// Sets the record's State, as the StateFailed scenarios do, to show that Decide still judges the
// record itself.
TSRCParams WithState(TSRCParams params, std::uint8_t state) {
    params.State = state;
    return params;
}

using TStep = std::function<void(TWindow&)>;

// The lambda copies the record, so a step built from a temporary stays valid when the scenario
// runs.
TStep Cycle(const TSRCParams& params) {
    return [params](TWindow& w) { w.Cycle(params); };
}
const TStep SoundSwitch = [](TWindow& w) { w.SoundSwitch(); };
const TStep ConnectOrDisconnect = [](TWindow& w) { w.ConnectOrDisconnect(); };
TStep Configure(std::uint16_t alarmMode) {
    return [alarmMode](TWindow& w) { w.Configure(alarmMode); };
}
const TStep Acknowledge = [](TWindow& w) { w.Acknowledge(); };
// Calls PlayAlarm directly with any mode; the scenarios show that mode 0 plays or stops while
// modes 2 and 255 do nothing.
TStep PlayAlarm(std::uint8_t mode) {
    return [mode](TWindow& w) { w.Alarm.PlayAlarm(mode, w.Settings); };
}

// 15 sets bits 1, 2, 4 and 8, which are units 1 to 4, and leaves the limit temperature bit clear.
constexpr std::uint16_t Units1To4 = 15;

// SoundMode and AlarmMode are the starting settings, Steps run in order, Calls is the exact
// expected sound log, and AlarmActive is the state after the last step.
struct TScenario {
    std::string Name;
    bool SoundMode;
    std::uint16_t AlarmMode;
    std::vector<TStep> Steps;
    std::vector<std::string> Calls;
    bool AlarmActive;
};

TEST(Alarm, Scenarios) {
    const TSRCParams fault2 = UnitState(2, 2);
    const TScenario scenarios[] = {
        {"a fault starts the sound once and does not restart it",
         true,
         Units1To4,
         {Cycle(fault2), Cycle(fault2), Cycle(fault2)},
         {Play},
         true},
        {"a masked fault: no sound, no alarm",
         true,
         Units1To4 & ~ConditionerAlarmBit(2),
         {Cycle(fault2), Cycle(fault2)},
         {},
         false},
        {"a fault above ConditionerCount is no alarm",
         true,
         AllCauses,
         {Cycle([] {
             // Unit 1 is set back to 1, so the record stays quiet except for unit 5, which lies
             // beyond ConditionerCount 4.
             TSRCParams p = UnitState(1, 1);
             p.Conditioners[5].UnitState = 2;
             return p;
         }())},
         {},
         false},
        {"253, communication fault, counts",
         true,
         Units1To4,
         {Cycle(UnitState(3, 253))},
         {Play},
         true},
        {"255, not connected, counts", true, Units1To4, {Cycle(UnitState(4, 255))}, {Play}, true},
        {"a negative code counts", true, Units1To4, {Cycle(UnitState(1, -2))}, {Play}, true},
        {"off is no fault", true, Units1To4, {Cycle(UnitState(1, 0))}, {}, false},
        {"both sensors: the internal one above the limit does not count",
         true,
         AllCauses,
         {Cycle(Temperatures(0, 40, 20))},
         {},
         false},
        {"both sensors: the external one above the limit counts",
         true,
         AllCauses,
         {Cycle(Temperatures(0, 20, 40))},
         {Play},
         true},
        {"internal sensor only: above the limit",
         true,
         AllCauses,
         {Cycle(Temperatures(2, 31, 20))},
         {Play},
         true},
        {"internal sensor only: the external one does not count",
         true,
         AllCauses,
         {Cycle(Temperatures(2, 20, 40))},
         {},
         false},
        {"external sensor only: above the limit",
         true,
         AllCauses,
         {Cycle(Temperatures(1, 20, 31))},
         {Play},
         true},
        {"an unknown sensor mode never alarms",
         true,
         AllCauses,
         {Cycle(Temperatures(3, 40, 40))},
         {},
         false},
        {"equal to the limit is no alarm",
         true,
         AllCauses,
         {Cycle(Temperatures(0, 30, 30))},
         {},
         false},
        {"above the limit with the limit bit clear",
         true,
         Units1To4,
         {Cycle(Temperatures(0, 40, 40))},
         {},
         false},
        {"the alarm ends: the sound stops",
         true,
         Units1To4,
         {Cycle(fault2), Cycle(Quiet()), Cycle(Quiet())},
         {Play, Stop},
         false},
        {"the cause changes but the alarm stays: the sound keeps playing",
         true,
         AllCauses,
         {Cycle(fault2), Cycle(UnitState(3, 2)), Cycle(Temperatures(0, 25, 45))},
         {Play},
         true},
        {"sound switched off during an alarm stops it, on again restarts it",
         true,
         Units1To4,
         {Cycle(fault2), SoundSwitch, SoundSwitch, Cycle(fault2)},
         {Play, Stop, Play},
         true},
        {"sound off: the alarm comes and goes in silence",
         false,
         Units1To4,
         {Cycle(fault2), Cycle(fault2), Cycle(Quiet())},
         {},
         false},
        {"sound switched on during a silent alarm starts it",
         false,
         Units1To4,
         {Cycle(fault2), SoundSwitch},
         {Play},
         true},
        {"sound switched on with no alarm plays nothing",
         false,
         Units1To4,
         {Cycle(Quiet()), SoundSwitch},
         {},
         false},
        {"sound switched off with no alarm stops nothing",
         true,
         Units1To4,
         {Cycle(Quiet()), SoundSwitch},
         {},
         false},
        {"sound switched off, then the alarm ends: no further call",
         true,
         Units1To4,
         {Cycle(fault2), SoundSwitch, Cycle(Quiet())},
         {Play, Stop},
         false},
        {"AlarmMode 0 during an alarm stops it; the next cycle clears the alarm silently",
         true,
         Units1To4,
         {Cycle(fault2), Configure(0), Cycle(fault2), Cycle(fault2)},
         {Play, Stop},
         false},
        {"settings accepted during an alarm restart the sound from its beginning",
         true,
         Units1To4,
         {Cycle(fault2), Configure(Units1To4)},
         {Play, Play},
         true},
        {"the cause unchosen during an alarm: restarted, then stopped by the next cycle",
         true,
         Units1To4,
         {Cycle(fault2), Configure(ConditionerAlarmBit(1)), Cycle(fault2)},
         {Play, Play, Stop},
         false},
        {"settings accepted with no alarm: nothing",
         true,
         Units1To4,
         {Configure(AllCauses)},
         {},
         false},
        {"disconnect during an alarm stops the sound",
         true,
         Units1To4,
         {Cycle(fault2), ConnectOrDisconnect},
         {Play, Stop},
         false},
        {"after a reconnect the same fault starts the sound again",
         true,
         Units1To4,
         {Cycle(fault2), ConnectOrDisconnect, ConnectOrDisconnect, Cycle(fault2)},
         {Play, Stop, Play},
         true},
        {"disconnect during a silent alarm: nothing to stop",
         false,
         Units1To4,
         {Cycle(fault2), ConnectOrDisconnect},
         {},
         false},
        {"disconnect without an alarm: nothing", true, Units1To4, {ConnectOrDisconnect}, {}, false},
        {"a cycle with State 1 is judged on its record",
         true,
         Units1To4,
         {Cycle(WithState(fault2, StateFailed))},
         {Play},
         true},
        {"a cycle with State 1 and a quiet record ends the alarm",
         true,
         Units1To4,
         {Cycle(fault2), Cycle(WithState(Quiet(), StateFailed))},
         {Play, Stop},
         false},
        {"PlayAlarm with another mode does nothing",
         true,
         Units1To4,
         {Cycle(fault2), PlayAlarm(2), PlayAlarm(255)},
         {Play},
         true},
        {"PlayAlarm(0) repeated during an alarm starts the sound again",
         true,
         Units1To4,
         {Cycle(fault2), PlayAlarm(0)},
         {Play, Play},
         true},
        {"PlayAlarm(0) with no alarm stops the sound",
         true,
         Units1To4,
         {PlayAlarm(0)},
         {Stop},
         false},
    };
    // Each scenario gets a fresh window, and its alarm must be inactive before the first step.
    for (const auto& s : scenarios) {
        TWindow window;
        window.Settings.SoundMode = s.SoundMode;
        window.Settings.AlarmMode = s.AlarmMode;
        EXPECT_FALSE(window.Alarm.AlarmActive()) << s.Name;
        for (const auto& step : s.Steps) {
            step(window);
        }
        EXPECT_EQ(window.SoundCalls, s.Calls) << s.Name;
        EXPECT_EQ(window.Alarm.AlarmActive(), s.AlarmActive) << s.Name;
    }
}

// Decide reports acStarted only on the cycle where the alarm begins, acEnded only on the one where
// it ends, and acNone while nothing changes.
TEST(Alarm, DecideTellsWhenTheAlarmStartsAndEnds) {
    TWindow window;
    for (const auto& params : {Quiet(), UnitState(2, 2), UnitState(2, 2), Quiet(), Quiet()}) {
        window.Cycle(params);
    }
    EXPECT_EQ(window.Changes,
              (std::vector<TAlarmChange>{acNone, acStarted, acNone, acEnded, acNone}));
}

// With the sound off nothing plays, yet the start is still reported.
TEST(Alarm, TheStartIsToldWhateverTheSoundSwitchSays) {
    TWindow window;
    window.Settings.SoundMode = false;
    window.Cycle(UnitState(1, 2));
    EXPECT_EQ(window.Changes, std::vector<TAlarmChange>{acStarted});
}

// Besides the sound log, each scenario checks every Acknowledge result, the change the last cycle
// reported, and whether the alarm ends acknowledged.
struct TAcknowledgementScenario {
    std::string Name;
    bool SoundMode;
    std::vector<TStep> Steps;
    std::vector<std::string> Calls;
    std::vector<bool> Taken; // what each acknowledgement returned
    TAlarmChange LastChange;
    bool Acknowledged; // the strip is calm
};

TEST(Alarm, AcknowledgementScenarios) {
    const TSRCParams fault2 = UnitState(2, 2);
    // Unit 2 at fault and unit 3 not connected: two causes, one more than fault2.
    const TSRCParams faults2And3 = [] {
        TSRCParams p = UnitState(2, 2);
        p.Conditioners[3].UnitState = 255;
        return p;
    }();
    // Unit 2 at fault, plus the external temperature at 42, above the limit of 30 with both
    // sensors in use, which adds the limit cause.
    const TSRCParams fault2AndHot = [] {
        TSRCParams p = Temperatures(0, 20, 42);
        p.Conditioners[2].UnitState = 2;
        return p;
    }();
    // These show that an acknowledgement stops the sound and returns false when there is no alarm
    // or it is already acknowledged. A cause not among those acknowledged sounds again and is
    // reported as acReturned, and a cause that clears while others remain drops out, so its return
    // is new. When every cause clears, or Reset runs, the acknowledgement ends, so the next fault
    // is acStarted.
    const TAcknowledgementScenario scenarios[] = {
        {"an acknowledgement silences the alarm; later cycles keep it silent",
         true,
         {Cycle(fault2), Acknowledge, Cycle(fault2), Cycle(fault2)},
         {Play, Stop},
         {true},
         acNone,
         true},
        {"another unit at fault sounds again and is new",
         true,
         {Cycle(fault2), Acknowledge, Cycle(faults2And3)},
         {Play, Stop, Play},
         {true},
         acReturned,
         false},
        {"the limit temperature exceeded after the acknowledgement sounds again",
         true,
         {Cycle(fault2), Acknowledge, Cycle(fault2AndHot)},
         {Play, Stop, Play},
         {true},
         acReturned,
         false},
        {"the new cause acknowledged too: silent again",
         true,
         {Cycle(fault2), Acknowledge, Cycle(faults2And3), Acknowledge, Cycle(faults2And3)},
         {Play, Stop, Play, Stop},
         {true, true},
         acNone,
         true},
        {"the new cause clears by itself: silent again, still acknowledged",
         true,
         {Cycle(fault2), Acknowledge, Cycle(faults2And3), Cycle(fault2)},
         {Play, Stop, Play, Stop},
         {true},
         acNone,
         true},
        {"an acknowledged cause that clears and comes back is new",
         true,
         {Cycle(faults2And3), Acknowledge, Cycle(UnitState(3, 255)), Cycle(faults2And3)},
         {Play, Stop, Play},
         {true},
         acReturned,
         false},
        {"every cause cleared ends the acknowledgement: the same fault sounds again",
         true,
         {Cycle(fault2), Acknowledge, Cycle(Quiet()), Cycle(fault2)},
         {Play, Stop, Stop, Play},
         {true},
         acStarted,
         false},
        {"nothing to acknowledge without an alarm",
         true,
         {Cycle(Quiet()), Acknowledge},
         {},
         {false},
         acNone,
         false},
        {"acknowledged twice: the second has nothing left",
         true,
         {Cycle(fault2), Acknowledge, Acknowledge},
         {Play, Stop},
         {true, false},
         acStarted,
         true},
        {"sound off: acknowledged in silence, a new cause stays silent",
         false,
         {Cycle(fault2), Acknowledge, Cycle(faults2And3)},
         {},
         {true},
         acReturned,
         false},
        {"the sound switched on while acknowledged stays silent",
         false,
         {Cycle(fault2), Acknowledge, SoundSwitch},
         {Stop},
         {true},
         acStarted,
         true},
        {"the sound switched off and on after a new cause: it sounds",
         true,
         {Cycle(fault2), Acknowledge, Cycle(faults2And3), SoundSwitch, SoundSwitch},
         {Play, Stop, Play, Stop, Play},
         {true},
         acReturned,
         false},
        {"a disconnect forgets the acknowledgement",
         true,
         {Cycle(fault2), Acknowledge, ConnectOrDisconnect, Cycle(fault2)},
         {Play, Stop, Stop, Play},
         {true},
         acStarted,
         false},
    };
    // Every scenario chooses all causes, so unit faults and the limit temperature both count.
    for (const auto& s : scenarios) {
        TWindow window;
        window.Settings.SoundMode = s.SoundMode;
        window.Settings.AlarmMode = AllCauses;
        for (const auto& step : s.Steps) {
            step(window);
        }
        EXPECT_EQ(window.SoundCalls, s.Calls) << s.Name;
        EXPECT_EQ(window.Acknowledged, s.Taken) << s.Name;
        // This is asserted rather than expected, because back() on an empty vector would be
        // undefined.
        ASSERT_FALSE(window.Changes.empty()) << s.Name;
        EXPECT_EQ(window.Changes.back(), s.LastChange) << s.Name;
        EXPECT_EQ(window.Alarm.Acknowledged(), s.Acknowledged) << s.Name;
    }
}

// AcknowledgedAt returns the 1000 the window passed, and acknowledging silences the alarm without
// ending it or clearing its causes.
TEST(Alarm, AcknowledgementKeepsItsTimeAndTheCauses) {
    TWindow window;
    window.Cycle(UnitState(2, 2));
    window.Acknowledge();
    EXPECT_EQ(window.Alarm.AcknowledgedAt(), 1000);
    EXPECT_EQ(window.Alarm.CauseTexts(), std::vector<std::string>{"Авария: кондиционер 2"});
    EXPECT_TRUE(window.Alarm.AlarmActive());
}

struct TCauseCase {
    std::string Name;
    std::uint16_t AlarmMode;
    TSRCParams Params;
    std::vector<std::string> Texts;
};

// Cause texts list the faulty units in ascending order, then the limit cause with the temperature
// of the sensor in use, keeping only the causes chosen in AlarmMode.
TEST(Alarm, CauseTextsFollowTheLastCycle) {
    // Units 2 and 4 at fault, and the external sensor at 42, above the limit of 30 with both
    // sensors in use.
    TSRCParams twoFaultsAndHot = Temperatures(0, 20, 42);
    twoFaultsAndHot.Conditioners[2].UnitState = 2;
    twoFaultsAndHot.Conditioners[4].UnitState = 255;
    const TCauseCase cases[] = {
        {"no alarm", AllCauses, Quiet(), {}},
        {"every chosen cause, units first",
         AllCauses,
         twoFaultsAndHot,
         {"Авария: кондиционер 2", "Авария: кондиционер 4",
          "Превышение предельной температуры: 42 °C"}},
        {"only the chosen causes",
         ConditionerAlarmBit(4),
         twoFaultsAndHot,
         {"Авария: кондиционер 4"}},
        {"the temperature of the sensor in use",
         LimitTemperatureAlarmBit,
         Temperatures(2, 35, 50),
         {"Превышение предельной температуры: 35 °C"}},
        {"a negative temperature",
         LimitTemperatureAlarmBit,
         [] {
             // With the external sensor only, -3 is above a limit of -5, so the text shows the
             // negative value.
             TSRCParams p = Temperatures(1, 0, -3);
             p.LimitTemperature = -5;
             return p;
         }(),
         {"Превышение предельной температуры: -3 °C"}},
        {"AlarmMode 0 names nothing", 0, twoFaultsAndHot, {}},
    };
    for (const auto& c : cases) {
        TWindow window;
        window.Settings.AlarmMode = c.AlarmMode;
        window.Cycle(c.Params);
        EXPECT_EQ(window.Alarm.CauseTexts(), c.Texts) << c.Name;
    }
}

// Switching the sound off silences the alarm but leaves its causes listed.
TEST(Alarm, CauseTextsShownWhateverTheSoundSwitchSays) {
    TWindow window;
    window.Cycle(UnitState(2, 2));
    window.SoundSwitch();
    EXPECT_EQ(window.Alarm.CauseTexts(), std::vector<std::string>{"Авария: кондиционер 2"});
}

// The texts are cleared both when a quiet cycle ends the alarm and when Reset runs.
TEST(Alarm, CauseTextsGoWhenTheAlarmOrTheConnectionEnds) {
    TWindow ended;
    ended.Cycle(UnitState(2, 2));
    ended.Cycle(Quiet());
    EXPECT_TRUE(ended.Alarm.CauseTexts().empty());

    TWindow disconnected;
    disconnected.Cycle(UnitState(2, 2));
    disconnected.ConnectOrDisconnect();
    EXPECT_TRUE(disconnected.Alarm.CauseTexts().empty());
}

} // namespace
} // namespace korvinta
