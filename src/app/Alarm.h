#pragma once

// The alarm of the main window: whether an alarm is on, when the sound starts and stops, and
// what the window shows for it. Runs on the main thread only.

#include "app/AlarmAcknowledgement.h"
#include "app/AlarmRule.h"
#include "app/AlarmSound.h"
#include "app/ProgramSettings.h"
#include "app/SRCParams.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace korvinta {

// What a cycle did to the alarm: acReturned, an acknowledged alarm sounds again for a new cause.
enum TAlarmChange : std::uint8_t { acNone, acStarted, acEnded, acReturned };

// Values of PlayAlarm's mode.
constexpr std::uint8_t AlarmConditionChanged = 0;
constexpr std::uint8_t AlarmSettingsChanged = 1;

class TAlarm {
public:
    explicit TAlarm(IAlarmSound& sound) : sound_(sound) {}

    // An alarm condition was present in the last handed-over cycle.
    bool AlarmActive() const { return alarmActive_; }

    // The decision for one handed-over cycle (any State): sets or clears AlarmActive and
    // starts or stops the sound when whether it should sound changes (the alarm starts or ends,
    // a cause nobody acknowledged appears); otherwise the sound is left alone.
    TAlarmChange Decide(const TSRCParams& params, const TProgramSettings& settings);

    // 0: the alarm condition changed; 1: the sound settings changed. Other values do nothing.
    void PlayAlarm(std::uint8_t mode, const TProgramSettings& settings);

    // On connect and disconnect: stops the sound when it may play, and ends the alarm.
    void Reset(const TProgramSettings& settings);

    // The operator has seen the causes present now: they are silenced (the alarm stays on).
    // False when there is nothing unacknowledged.
    bool Acknowledge(const TProgramSettings& settings, std::time_t when);
    // Every present cause is acknowledged: the alarm is on but silent.
    bool Acknowledged() const {
        return alarmActive_ && acknowledgement_.Unacknowledged(mask_) == 0;
    }
    // When the alarm was acknowledged; meaningful while Acknowledged().
    std::time_t AcknowledgedAt() const { return acknowledgement_.Time(); }

    // The causes of the alarm in the last cycle, for the window; empty while no alarm is on.
    const std::vector<std::string>& CauseTexts() const { return causeTexts_; }

private:
    // The alarm is on with a cause nobody acknowledged.
    bool Audible() const { return acknowledgement_.Unacknowledged(mask_) != 0; }

    IAlarmSound& sound_;
    bool alarmActive_ = false;
    std::uint16_t mask_ = 0; // the causes of the last cycle, as AlarmMode bits
    TAlarmAcknowledgement acknowledgement_;
    std::vector<std::string> causeTexts_;
};

} // namespace korvinta
