/*
 * Converts between the stored program settings and the settings dialog's fields. SettingsChoiceOf
 * fills the dialog from the settings, and ApplySettingsChoice writes the fields back and reports
 * whether the polling period changed. The AlarmMode bit word and the dialog's check-box array are
 * mapped both ways through one cause-to-bit rule, so the two directions agree.
 */
#include "app/SettingsChoice.h"

#include "app/AlarmRule.h"
#include "app/ModBusThread.h"

namespace korvinta {

namespace {

// Boxes 0..8 take the bits of air conditioners 1..9. The last box, index AlarmCauseCount - 1 = 9,
// takes the limit temperature's bit.
constexpr std::uint16_t CauseBit(int cause) {
    return cause < AlarmCauseCount - 1 ? ConditionerAlarmBit(cause + 1) : LimitTemperatureAlarmBit;
}

} // namespace

TAlarmBoxes AlarmBoxes(std::uint16_t alarmMode) {
    TAlarmBoxes causes{};
    for (int cause = 0; cause < AlarmCauseCount; ++cause) {
        // Bits outside the ten causes are dropped, so AlarmModeOf(AlarmBoxes(m)) keeps only those
        // ten bits of m.
        causes[cause] = (alarmMode & CauseBit(cause)) != 0;
    }
    return causes;
}

std::uint16_t AlarmModeOf(const TAlarmBoxes& causes) {
    std::uint16_t alarmMode = 0;
    for (int cause = 0; cause < AlarmCauseCount; ++cause) {
        if (causes[cause]) {
            alarmMode |= CauseBit(cause);
        }
    }
    return alarmMode;
}

TSettingsChoice SettingsChoiceOf(const TProgramSettings& settings) {
    TSettingsChoice choice;
    choice.CommunicationMode = settings.CommunicationMode;
    choice.RefreshTime = settings.RefreshTime;
    choice.RefreshTimeMeasure = settings.RefreshTimeMeasure;
    choice.SoundMode = settings.SoundMode;
    choice.Alarms = AlarmBoxes(settings.AlarmMode);
    return choice;
}

std::optional<TThreadMessage> ApplySettingsChoice(const TSettingsChoice& choice,
                                                  std::uint32_t openedPeriod,
                                                  TProgramSettings& settings) {
    settings.CommunicationMode = choice.CommunicationMode;
    settings.RefreshTime = WithTenSecondMinimum(choice.RefreshTime, choice.RefreshTimeMeasure);
    settings.RefreshTimeMeasure = choice.RefreshTimeMeasure;
    settings.SoundMode = choice.SoundMode;
    settings.AlarmMode = AlarmModeOf(choice.Alarms);
    const std::uint32_t period =
        PollPeriodSeconds(settings.RefreshTime, settings.RefreshTimeMeasure);
    // An unchanged period sends nothing, so confirming the dialog without touching the period
    // leaves the polling thread alone.
    if (period == openedPeriod) {
        return std::nullopt;
    }
    // The new period in seconds travels in LParam; WParam is 0.
    return TThreadMessage{TModBusThread::RefreshTimeMessage, 0, static_cast<std::intptr_t>(period)};
}

} // namespace korvinta
