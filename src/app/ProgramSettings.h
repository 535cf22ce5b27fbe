#pragma once

// The program's settings and their settings file: defaults, the corrections applied on reading,
// and the order the keys are written in at shutdown.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvinta {

class TIniFile;

// The process-wide settings.
struct TProgramSettings {
    std::uint8_t CommunicationMode = 0;   // 0 Modbus RTU, 1 West ASCII
    std::uint8_t MemoryReadFunction = 3;  // 1..4
    std::uint8_t MemoryWriteFunction = 6; // fixed, never stored
    std::uint32_t RefreshTime = 20;
    std::uint8_t RefreshTimeMeasure = 0; // 0 seconds, 1 minutes, 2 hours
    bool SoundMode = true;
    std::uint16_t AlarmMode = 15; // bits 0..8 air conditioners 1..9, bit 9 the limit temperature
    std::string AlarmFile;
};

// The poll period in seconds: RefreshTime × 1, × 60 or × 3600 by RefreshTimeMeasure, at most
// 2^31 - 1 (the longest period the polling thread takes).
std::uint32_t PollPeriodSeconds(std::uint32_t refreshTime, std::uint8_t refreshTimeMeasure);

// The shortest poll period counted in seconds is 10 seconds: a smaller RefreshTime becomes 10
// when the unit is seconds; other units keep it.
std::uint32_t WithTenSecondMinimum(std::uint32_t refreshTime, std::uint8_t refreshTimeMeasure);

// The connection fields of the main window as the settings file holds them. On reading, a text
// is only a candidate: the window selects it when it is one of the control's items.
struct TConnectionSettings {
    std::optional<std::string> COMPortName;
    std::optional<std::string> BaudRate;
    std::optional<std::string> DataBits;
    std::optional<std::string> StopBits;
    std::optional<std::int64_t> ModBusAddress; // the window's field keeps it within 1..100
};

// What the window shows when it writes the file.
struct TConnectionFields {
    std::string COMPortName;
    std::string BaudRate;
    std::string DataBits;
    int Parity = 0;
    std::string StopBits;
    int ModBusAddress = 1;
};

// Reads the settings with every correction applied, in the order the keys are read.
TProgramSettings ReadProgramSettings(const TIniFile& file, std::string alarmFile);
// Reads the connection keys ("Parity" is never read).
TConnectionSettings ReadConnectionSettings(const TIniFile& file);
// Writes every key in the shutdown order; the file is not saved here.
void WriteSettings(TIniFile& file, const TConnectionFields& fields,
                   const TProgramSettings& settings);

// Where the settings file lives: the program's path with ".ini" in place of its extension (added
// when it has none) when that folder is writable, otherwise
// $XDG_CONFIG_HOME/korvinta/korvinta.ini (~/.config/korvinta/korvinta.ini when unset).
std::filesystem::path SettingsFilePath(const std::filesystem::path& programFile);

} // namespace korvinta
