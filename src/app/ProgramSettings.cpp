/*
 * Turns the settings file into the program's settings and back. ReadProgramSettings takes each key
 * with a default, keeps only its low bits, then replaces any value outside its range.
 * ReadConnectionSettings leaves the serial texts as candidates for the window and corrects only
 * the network link. WriteSettings puts every key back in a fixed order, taking the connection
 * fields from the window and the rest from the program's settings.
 */
#include "app/ProgramSettings.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <limits>

namespace korvinta {

namespace {

constexpr std::string_view Connection = "Connection";
constexpr std::string_view Sound = "Sound";

// The settings store these in 8 or 16 bits: the low bits of what the file says are kept.
std::uint8_t Low8(std::int64_t value) {
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) & 0xFFu);
}
std::uint16_t Low16(std::int64_t value) {
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu);
}
std::uint32_t Low32(std::int64_t value) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
}

// Every cause the alarm knows: air conditioners 1..9 and the limit temperature.
constexpr std::uint16_t AllAlarmCauses = 1023;
constexpr std::uint16_t DefaultAlarmMode = 15;

std::optional<std::string> TextKey(const TIniFile& file, std::string_view ident) {
    return file.Text(Connection, ident);
}

} // namespace

std::uint32_t PollPeriodSeconds(std::uint32_t refreshTime, std::uint8_t refreshTimeMeasure) {
    // Any measure other than 1 or 2 counts as seconds. For example, 1,000,000 hours is
    // 3,600,000,000 seconds, so it is cut to 2,147,483,647.
    const std::uint64_t unit = refreshTimeMeasure == 2 ? 3600 : refreshTimeMeasure == 1 ? 60 : 1;
    const std::uint64_t seconds = std::uint64_t(refreshTime) * unit;
    // The polling thread counts its period in a signed 32-bit number: a longer one (a large
    // stored count of hours) would wrap round to no pause at all.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(seconds, std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t WithTenSecondMinimum(std::uint32_t refreshTime, std::uint8_t refreshTimeMeasure) {
    constexpr std::uint32_t ShortestSeconds = 10;
    // A stored 5 with unit 0 becomes 10; 5 with unit 1 stays 5 minutes.
    return refreshTimeMeasure == 0 ? std::max(refreshTime, ShortestSeconds) : refreshTime;
}

TProgramSettings ReadProgramSettings(const TIniFile& file, std::string alarmFile) {
    TProgramSettings settings;
    settings.AlarmFile = std::move(alarmFile);

    settings.CommunicationMode = Low8(file.ReadInteger(Connection, "CommunicationMode", 0));
    if (settings.CommunicationMode > 1) {
        settings.CommunicationMode = 0;
    }
    settings.MemoryReadFunction = Low8(file.ReadInteger(Connection, "MemoryReadFunction", 3));
    if (settings.MemoryReadFunction == 0 || settings.MemoryReadFunction > 4) {
        settings.MemoryReadFunction = 3;
    }
    // The write function is always 6 and is not read from the file, so WriteSettings does not
    // store it.
    settings.MemoryWriteFunction = 6;
    settings.RefreshTime = Low32(file.ReadInteger(Connection, "RefreshTime", 20));
    // A zero RefreshTime becomes 1. With unit 0 the ten-second minimum below then raises it to 10.
    if (settings.RefreshTime == 0) {
        settings.RefreshTime = 1;
    }
    settings.RefreshTimeMeasure = Low8(file.ReadInteger(Connection, "RefreshTimeMeasure", 0));
    // An unknown unit falls back to minutes, not to the default of seconds.
    if (settings.RefreshTimeMeasure > 2) {
        settings.RefreshTimeMeasure = 1;
    }
    // This runs only after the unit is corrected, because the ten-second minimum depends on the
    // unit.
    settings.RefreshTime = WithTenSecondMinimum(settings.RefreshTime, settings.RefreshTimeMeasure);

    settings.SoundMode = file.ReadBool(Sound, "SoundMode", true);
    // Any mask the settings dialog can build is kept; only a value no dialog writes is replaced.
    settings.AlarmMode = Low16(file.ReadInteger(Sound, "AlarmMode", DefaultAlarmMode));
    // 1023 sets bits 0..9 and so covers every cause. For example, 1000 is kept, but 2000 falls
    // back to 15.
    if (settings.AlarmMode > AllAlarmCauses) {
        settings.AlarmMode = DefaultAlarmMode;
    }
    return settings;
}

TConnectionSettings ReadConnectionSettings(const TIniFile& file) {
    TConnectionSettings settings;
    settings.COMPortName = TextKey(file, "COMPortName");
    settings.BaudRate = TextKey(file, "BaudRate");
    settings.DataBits = TextKey(file, "DataBits");
    settings.StopBits = TextKey(file, "StopBits");
    settings.ModBusAddress = file.IntegerValue(Connection, "ModBusAddress");
    settings.Network.Host = TextKey(file, "Host").value_or(std::string());
    // A missing key reads as 0, which is outside the port range, so the default port is used.
    settings.Network.TCPPort =
        TCPPortOf(file.IntegerValue(Connection, "TCPPort").value_or(0)).value_or(DefaultTCPPort);
    settings.Network.Mode =
        NetworkModeOf(file.IntegerValue(Connection, "NetworkMode").value_or(nmModbusTCP));
    return settings;
}

void WriteSettings(TIniFile& file, const TConnectionFields& fields,
                   const TProgramSettings& settings) {
    file.WriteText(Connection, "COMPortName", fields.COMPortName);
    file.WriteText(Connection, "BaudRate", fields.BaudRate);
    file.WriteText(Connection, "DataBits", fields.DataBits);
    // Parity is written here but is never read back by ReadConnectionSettings.
    file.WriteInteger(Connection, "Parity", fields.Parity);
    file.WriteText(Connection, "StopBits", fields.StopBits);
    file.WriteInteger(Connection, "ModBusAddress", fields.ModBusAddress);
    file.WriteInteger(Connection, "CommunicationMode", settings.CommunicationMode);
    file.WriteInteger(Connection, "RefreshTime", settings.RefreshTime);
    file.WriteInteger(Connection, "RefreshTimeMeasure", settings.RefreshTimeMeasure);
    file.WriteInteger(Connection, "MemoryReadFunction", settings.MemoryReadFunction);
    file.WriteText(Connection, "Host", fields.Network.Host);
    file.WriteInteger(Connection, "TCPPort", fields.Network.TCPPort);
    file.WriteInteger(Connection, "NetworkMode", fields.Network.Mode);
    file.WriteBool(Sound, "SoundMode", settings.SoundMode);
    file.WriteInteger(Sound, "AlarmMode", settings.AlarmMode);
}

} // namespace korvinta
