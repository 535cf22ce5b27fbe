#pragma once

// The alarm of the main window: whether an alarm is on, when the sound starts and stops, and
// what the window shows for it. Runs on the main thread only.

#include "app/AlarmRule.h"
#include "app/AlarmSound.h"
#include "app/ProgramSettings.h"
#include "app/SRCParams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvinta {

// What a cycle did to the alarm.
enum TAlarmChange : std::uint8_t { acNone, acStarted, acEnded };

// Values of PlayAlarm's mode.
constexpr std::uint8_t AlarmConditionChanged = 0;
constexpr std::uint8_t AlarmSettingsChanged = 1;

class TAlarm {
public:
    explicit TAlarm(IAlarmSound& sound) : sound_(sound) {}

    // An alarm condition was present in the last handed-over cycle.
    bool AlarmActive() const { return alarmActive_; }

    // The decision for one handed-over cycle (any State): sets or clears AlarmActive and
    // starts or stops the sound on a change; while the alarm stays on, the sound is left alone.
    TAlarmChange Decide(const TSRCParams& params, const TProgramSettings& settings);

    // 0: the alarm condition changed; 1: the sound settings changed. Other values do nothing.
    void PlayAlarm(std::uint8_t mode, const TProgramSettings& settings);

    // On connect and disconnect: stops the sound when it may play, and ends the alarm.
    void Reset(const TProgramSettings& settings);

    // The causes of the alarm in the last cycle, for the window; empty while no alarm is on.
    const std::vector<std::string>& CauseTexts() const { return causeTexts_; }

private:
    IAlarmSound& sound_;
    bool alarmActive_ = false;
    std::vector<std::string> causeTexts_;
};

} // namespace korvinta
