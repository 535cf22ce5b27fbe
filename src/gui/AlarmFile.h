#pragma once

// Where the alarm sound comes from.

#include <filesystem>

namespace korvinta {

// The AlarmFile setting: "alarm.wav" in the program's folder.
std::filesystem::path ProgramAlarmFile(const std::filesystem::path& programDir);

// The file to play for alarmFile: itself when it exists, else the installed copy
// <programDir>/../share/korvinta/alarm.wav when that exists; empty when neither does (then the
// sound built into the program plays).
std::filesystem::path ResolveAlarmFile(const std::filesystem::path& alarmFile,
                                       const std::filesystem::path& programDir);

} // namespace korvinta
