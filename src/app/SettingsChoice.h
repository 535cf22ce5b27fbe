#pragma once

// What the settings dialog edits, and what applying it changes.

#include "app/ProgramSettings.h"
#include "app/ThreadMessage.h"

#include <array>
#include <cstdint>
#include <optional>

namespace korvinta {

// The alarm check boxes in the order of their AlarmMode bits: air conditioners 1..9, then the
// limit temperature.
constexpr int AlarmCauseCount = 10;
using TAlarmBoxes = std::array<bool, AlarmCauseCount>;

TAlarmBoxes AlarmBoxes(std::uint16_t alarmMode);
std::uint16_t AlarmModeOf(const TAlarmBoxes& causes);

// The settings dialog's fields.
struct TSettingsChoice {
    std::uint8_t CommunicationMode = 0;
    std::uint32_t RefreshTime = 1;
    std::uint8_t RefreshTimeMeasure = 1;
    bool SoundMode = true;
    TAlarmBoxes Alarms{};
};

// The fields as the dialog opens with them.
TSettingsChoice SettingsChoiceOf(const TProgramSettings& settings);

// Takes the choice into settings, the ten-second minimum applied (the dialog may be confirmed
// without leaving its period field). Gives the message that tells the polling thread the new
// period when it differs from openedPeriod, the period in seconds when the dialog was opened.
std::optional<TThreadMessage> ApplySettingsChoice(const TSettingsChoice& choice,
                                                  std::uint32_t openedPeriod,
                                                  TProgramSettings& settings);

} // namespace korvinta
