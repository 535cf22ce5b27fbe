#pragma once

// The program's settings and their settings file: defaults, the corrections applied on reading,
// and the order the keys are written in at shutdown.

#include "app/NetworkLink.h"

#include <cstdint>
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
    // The network link, read with corrections: a port outside 1..65535 is 502, an unknown mode
    // is Modbus TCP.
    TNetworkLink Network;
};

// What the window shows when it writes the file.
struct TConnectionFields {
    std::string COMPortName;
    std::string BaudRate;
    std::string DataBits;
    int Parity = 0;
    std::string StopBits;
    int ModBusAddress = 1;
    TNetworkLink Network; // the port as typed, corrected to 502 when it is no port
};

// Reads the settings with every correction applied, in the order the keys are read.
TProgramSettings ReadProgramSettings(const TIniFile& file, std::string alarmFile);
// Reads the connection keys ("Parity" is never read); texts not in UTF-8 are read as Windows-1251.
TConnectionSettings ReadConnectionSettings(const TIniFile& file);
// Writes every key in the shutdown order, the network link's "Host", "TCPPort" and "NetworkMode"
// after the other keys of "Connection"; the file is not saved here. A text that still shows as
// it was read keeps its bytes.
void WriteSettings(TIniFile& file, const TConnectionFields& fields,
                   const TProgramSettings& settings);

} // namespace korvinta
