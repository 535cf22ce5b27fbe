#include "app/Alarm.h"

namespace korvinta {

TAlarmChange TAlarm::Decide(const TSRCParams& params, const TProgramSettings& settings) {
    const TAlarmCauses causes = FindAlarmCauses(params, settings.AlarmMode);
    causeTexts_ = AlarmCauseTexts(causes);
    if (causes.Any() == alarmActive_) {
        return acNone;
    }
    alarmActive_ = causes.Any();
    PlayAlarm(AlarmConditionChanged, settings);
    return alarmActive_ ? acStarted : acEnded;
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
    if (alarmActive_ && soundWanted) {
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
    causeTexts_.clear();
}

} // namespace korvinta
