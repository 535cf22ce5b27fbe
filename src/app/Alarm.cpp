/*
 * Turns each cycle's causes into the alarm state and the sound. Decide stores the cause mask, lets
 * the acknowledgement forget causes that cleared, and calls PlayAlarm only when audibility or the
 * alarm itself changed. Acknowledge and Reset work on the same mask and acknowledgement.
 */
#include "app/Alarm.h"

namespace korvinta {

TAlarmChange TAlarm::Decide(const TSRCParams& params, const TProgramSettings& settings) {
    const TAlarmCauses causes = FindAlarmCauses(params, settings.AlarmMode);
    causeTexts_ = AlarmCauseTexts(causes);
    const bool wasActive = alarmActive_;
    // Audibility is taken before mask_ and the acknowledgement change, so the checks below compare
    // against the previous cycle.
    const bool wasAudible = Audible();
    mask_ = causes.Mask();
    acknowledgement_.Update(mask_);
    alarmActive_ = causes.Any();
    // Without an acknowledgement the sound follows AlarmActive alone.
    if (Audible() != wasAudible || alarmActive_ != wasActive) {
        PlayAlarm(AlarmConditionChanged, settings);
    }
    if (alarmActive_ != wasActive) {
        return alarmActive_ ? acStarted : acEnded;
    }
    // Example: causes 1 and 2 (mask 3) are acknowledged, then cause 3 joins (mask 7). Update keeps
    // 3 acknowledged and Unacknowledged gives 4, so the result is acReturned.
    return Audible() && !wasAudible ? acReturned : acNone;
}

void TAlarm::PlayAlarm(std::uint8_t mode, const TProgramSettings& settings) {
    const bool soundWanted = settings.SoundMode && settings.AlarmMode != 0;
    switch (mode) {
    case AlarmConditionChanged:
        if (!soundWanted) {
            return;
        }
        break;
    case AlarmSettingsChanged:
        if (!alarmActive_) {
            return;
        }
        break;
    default:
        return;
    }
    // soundWanted is checked again here so that a settings change that turns the sound off stops a
    // sound that is playing.
    if (Audible() && soundWanted) {
        sound_.PlayLooping(settings.AlarmFile);
    } else {
        sound_.Stop();
    }
}

void TAlarm::Reset(const TProgramSettings& settings) {
    if (alarmActive_ && settings.SoundMode) {
        sound_.Stop();
    }
    alarmActive_ = false;
    mask_ = 0;
    acknowledgement_.Reset();
    causeTexts_.clear();
}

bool TAlarm::Acknowledge(const TProgramSettings& settings, std::time_t when) {
    if (!acknowledgement_.Acknowledge(mask_, when)) {
        return false;
    }
    PlayAlarm(AlarmConditionChanged, settings);
    return true;
}

} // namespace korvinta
