/*
 * Checks the settings file. ReadProgramSettings corrects polling, sound and alarm values as it
 * reads them. ReadConnectionSettings leaves absent connection keys unset for the window to fill.
 * WriteSettings updates keys in place and appends the missing ones in a fixed order. The helpers
 * turn a refresh time and unit into seconds and apply the ten-second floor. Each case parses text
 * through the fixture's Load, and written files are read back from file_.
 */
#include "app/ProgramSettings.h"

#include "platform/IniFile.h"
#include "platform/IniFileFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace korvinta {
namespace {

namespace fs = std::filesystem;

using ProgramSettingsTest = IniFileFixture;

TEST_F(ProgramSettingsTest, ReadsWithTheCorrectionsInTheirOrder) {
    // An empty file gives mode 0, read function 3, 20 seconds, sound on and alarm mask 15. Section
    // and key names match in any case, but a key counts only in its own section.
    struct Case {
        const char* what;
        std::string text;
        // Integer keys keep only their low bits: the mode and the unit their low 8, so 257 is 1
        // and 256 is 0. Mode 2 then becomes 0. Read functions 1 and 4 are kept; 0 and 5 become 3.
        int communicationMode, memoryReadFunction;
        // RefreshTime is unsigned 32-bit with no upper bound, so -1 reads as 4294967295. A value
        // that is not a number keeps 20.
        std::uint32_t refreshTime;
        // A unit above 2, such as 7, becomes minutes. Zero in any unit first rises to 1, and a
        // time in seconds then rises to 10. So 0 seconds ends at 10 while 0 hours stays 1. The
        // floor holds even when the unit comes after the time in the file.
        int refreshTimeMeasure;
        // SoundMode=1 is on, but yes reads as off. An empty value keeps the default instead of
        // reading as off.
        bool soundMode;
        // The mask keeps its low 16 bits, so 66048 is 512. Anything above 1023 after that, such as
        // 1024 or -1, and any non-number give 15.
        int alarmMode;
    } cases[] = {
        {"no file content: the defaults", "", 0, 3, 20, 0, true, 15},
        {"every value as stored",
         "[Connection]\nCommunicationMode=1\nMemoryReadFunction=4\nRefreshTime=3\n"
         "RefreshTimeMeasure=2\n[Sound]\nSoundMode=0\nAlarmMode=7\n",
         1, 4, 3, 2, false, 7},
        {"5 seconds become 10", "[Connection]\nRefreshTime=5\nRefreshTimeMeasure=0\n", 0, 3, 10, 0,
         true, 15},
        {"5 minutes stay", "[Connection]\nRefreshTime=5\nRefreshTimeMeasure=1\n", 0, 3, 5, 1, true,
         15},
        {"0 seconds become 1, then 10", "[Connection]\nRefreshTime=0\n", 0, 3, 10, 0, true, 15},
        {"0 hours become 1", "[Connection]\nRefreshTime=0\nRefreshTimeMeasure=2\n", 0, 3, 1, 2,
         true, 15},
        {"unit 7 becomes minutes, so 5 stays",
         "[Connection]\nRefreshTime=5\nRefreshTimeMeasure=7\n", 0, 3, 5, 1, true, 15},
        {"unit 256 keeps its low 8 bits: seconds",
         "[Connection]\nRefreshTime=5\nRefreshTimeMeasure=256\n", 0, 3, 10, 0, true, 15},
        {"the unit read after the time still sets the minimum",
         "[Connection]\nRefreshTimeMeasure=0\nRefreshTime=9\n", 0, 3, 10, 0, true, 15},
        {"-1 as 32-bit unsigned", "[Connection]\nRefreshTime=-1\n", 0, 3, 4294967295u, 0, true, 15},
        {"a time that is not a number", "[Connection]\nRefreshTime=ten\n", 0, 3, 20, 0, true, 15},
        {"mode 2 becomes 0", "[Connection]\nCommunicationMode=2\n", 0, 3, 20, 0, true, 15},
        {"mode 257 keeps its low 8 bits", "[Connection]\nCommunicationMode=257\n", 1, 3, 20, 0,
         true, 15},
        {"read function 0 becomes 3", "[Connection]\nMemoryReadFunction=0\n", 0, 3, 20, 0, true,
         15},
        {"read function 5 becomes 3", "[Connection]\nMemoryReadFunction=5\n", 0, 3, 20, 0, true,
         15},
        {"read function 1 stays", "[Connection]\nMemoryReadFunction=1\n", 0, 1, 20, 0, true, 15},
        {"all ten alarm causes are kept", "[Sound]\nAlarmMode=1023\n", 0, 3, 20, 0, true, 1023},
        {"only the limit temperature", "[Sound]\nAlarmMode=512\n", 0, 3, 20, 0, true, 512},
        {"no alarm", "[Sound]\nAlarmMode=0\n", 0, 3, 20, 0, true, 0},
        {"a mask no dialog writes becomes 15", "[Sound]\nAlarmMode=1024\n", 0, 3, 20, 0, true, 15},
        {"65535 becomes 15", "[Sound]\nAlarmMode=65535\n", 0, 3, 20, 0, true, 15},
        {"-1 becomes 15", "[Sound]\nAlarmMode=-1\n", 0, 3, 20, 0, true, 15},
        {"the low 16 bits of 66048", "[Sound]\nAlarmMode=66048\n", 0, 3, 20, 0, true, 512},
        {"a mask that is not a number", "[Sound]\nAlarmMode=all\n", 0, 3, 20, 0, true, 15},
        {"sound 1", "[Sound]\nSoundMode=1\n", 0, 3, 20, 0, true, 15},
        {"sound yes is off", "[Sound]\nSoundMode=yes\n", 0, 3, 20, 0, false, 15},
        {"an empty sound value keeps the default", "[Sound]\nSoundMode=\n", 0, 3, 20, 0, true, 15},
        {"keys in the wrong section count for nothing",
         "[Sound]\nRefreshTime=50\n[Connection]\nAlarmMode=0\n", 0, 3, 20, 0, true, 15},
        {"names in another case", "[CONNECTION]\nrefreshtime=50\n[sound]\nALARMMODE=3\n", 0, 3, 50,
         0, true, 3},
    };
    for (const auto& c : cases) {
        const auto settings = ReadProgramSettings(Load(c.text), "/opt/korvinta/alarm.wav");
        EXPECT_EQ(settings.CommunicationMode, c.communicationMode) << c.what;
        EXPECT_EQ(settings.MemoryReadFunction, c.memoryReadFunction) << c.what;
        // Every case expects write function 6, and the alarm file is always the path passed in.
        EXPECT_EQ(settings.MemoryWriteFunction, 6) << c.what;
        EXPECT_EQ(settings.RefreshTime, c.refreshTime) << c.what;
        EXPECT_EQ(settings.RefreshTimeMeasure, c.refreshTimeMeasure) << c.what;
        EXPECT_EQ(settings.SoundMode, c.soundMode) << c.what;
        EXPECT_EQ(settings.AlarmMode, c.alarmMode) << c.what;
        EXPECT_EQ(settings.AlarmFile, "/opt/korvinta/alarm.wav") << c.what;
    }
}

TEST_F(ProgramSettingsTest, ConnectionKeysAreCandidatesForTheWindow) {
    // A key that is present comes back as its stored text, even an empty DataBits.
    const auto stored = ReadConnectionSettings(
        Load("[Connection]\nCOMPortName=TCP/IP\nBaudRate=19200\nDataBits=\nParity=3\n"
             "StopBits=2\nModBusAddress=250\n"));
    EXPECT_EQ(stored.COMPortName, "TCP/IP");
    EXPECT_EQ(stored.BaudRate, "19200");
    EXPECT_EQ(stored.DataBits, "");
    EXPECT_EQ(stored.StopBits, "2");
    EXPECT_EQ(stored.ModBusAddress, 250);

    // A missing key, or an address that is not a number, gives nullopt.
    const auto missing = ReadConnectionSettings(Load("[Connection]\nModBusAddress=two\n"));
    EXPECT_EQ(missing.COMPortName, std::nullopt);
    EXPECT_EQ(missing.BaudRate, std::nullopt);
    EXPECT_EQ(missing.DataBits, std::nullopt);
    EXPECT_EQ(missing.StopBits, std::nullopt);
    EXPECT_EQ(missing.ModBusAddress, std::nullopt);
}

TEST_F(ProgramSettingsTest, WritesEveryKeyInTheShutdownOrder) {
    TConnectionFields fields;
    fields.COMPortName = "/dev/ttyUSB0";
    fields.BaudRate = "19200";
    fields.DataBits = "7";
    fields.StopBits = "2";
    fields.ModBusAddress = 17;
    fields.Network = {"gw.example", 4001, nmRFC2217};
    TProgramSettings settings;
    settings.CommunicationMode = 1;
    settings.RefreshTime = 5;
    settings.RefreshTimeMeasure = 1;
    settings.MemoryReadFunction = 4;
    settings.SoundMode = false;
    settings.AlarmMode = 1023;

    // From an empty file, Connection is written first and network keys come last, with nmRFC2217
    // stored as 2. A blank line separates it from Sound.
    auto empty = Load("");
    WriteSettings(empty, fields, settings);
    empty.UpdateFile();
    EXPECT_EQ(ReadFileText(file_),
              "[Connection]\nCOMPortName=/dev/ttyUSB0\nBaudRate=19200\n"
              "DataBits=7\nParity=0\nStopBits=2\nModBusAddress=17\n"
              "CommunicationMode=1\nRefreshTime=5\nRefreshTimeMeasure=1\n"
              "MemoryReadFunction=4\nHost=gw.example\nTCPPort=4001\nNetworkMode=2\n\n"
              "[Sound]\nSoundMode=0\nAlarmMode=1023\n");

    // What the file held stays where it was; what it lacked follows in order.
    auto kept = Load("; written by hand\n[Sound]\nAlarmMode=15\nVolume=3\n\n[Connection]\n"
                     "RefreshTime=20\nComment=my port\n");
    // Keys already in the file keep their place and get the new values. Unknown keys and the
    // leading comment survive. Missing keys go to the end of their own section in the same order
    // as above.
    WriteSettings(kept, fields, settings);
    kept.UpdateFile();
    EXPECT_EQ(ReadFileText(file_),
              "; written by hand\n[Sound]\nAlarmMode=1023\nVolume=3\nSoundMode=0\n\n[Connection]\n"
              "RefreshTime=5\nComment=my port\nCOMPortName=/dev/ttyUSB0\nBaudRate=19200\n"
              "DataBits=7\nParity=0\nStopBits=2\nModBusAddress=17\nCommunicationMode=1\n"
              "RefreshTimeMeasure=1\nMemoryReadFunction=4\nHost=gw.example\nTCPPort=4001\n"
              "NetworkMode=2\n");

    // The mended mask survives a restart.
    const TIniFile again(file_);
    EXPECT_EQ(ReadProgramSettings(again, "").AlarmMode, 1023);
    // The network link survives the round trip as well: host, port and mode.
    EXPECT_EQ(ReadConnectionSettings(again).COMPortName, "/dev/ttyUSB0");
    EXPECT_EQ(ReadConnectionSettings(again).Network.Host, "gw.example");
    EXPECT_EQ(ReadConnectionSettings(again).Network.TCPPort, 4001);
    EXPECT_EQ(ReadConnectionSettings(again).Network.Mode, nmRFC2217);
}

TEST_F(ProgramSettingsTest, NetworkKeysAreReadWithCorrections) {
    struct Case {
        std::string keys;
        std::string host;
        std::uint16_t port;
        TNetworkMode mode;
    };
    // A missing port gives 502 and a missing mode gives nmModbusTCP. Port 0, ports above 65535 and
    // words fall back to 502. Modes 1 and 2 are kept; 3, -1 and words give nmModbusTCP. The host
    // is kept as written, brackets included.
    const std::vector<Case> cases{
        {"", "", 502, nmModbusTCP},
        {"Host=10.0.0.7\nTCPPort=4001\nNetworkMode=1\n", "10.0.0.7", 4001, nmRTUOverTCP},
        {"Host=[::1]\nTCPPort=1\nNetworkMode=2\n", "[::1]", 1, nmRFC2217},
        {"TCPPort=65535\n", "", 65535, nmModbusTCP},
        {"TCPPort=0\nNetworkMode=3\n", "", 502, nmModbusTCP},
        {"TCPPort=65536\nNetworkMode=-1\n", "", 502, nmModbusTCP},
        {"TCPPort=port\nNetworkMode=RFC\n", "", 502, nmModbusTCP},
    };
    for (const Case& c : cases) {
        const TNetworkLink link = ReadConnectionSettings(Load("[Connection]\n" + c.keys)).Network;
        EXPECT_EQ(link.Host, c.host) << c.keys;
        EXPECT_EQ(link.TCPPort, c.port) << c.keys;
        EXPECT_EQ(link.Mode, c.mode) << c.keys;
    }
}

TEST(NetworkLinkName, PutsAnIpv6AddressInBrackets) {
    EXPECT_EQ(NetworkLinkName("gw.example", 502), "gw.example:502");
    EXPECT_EQ(NetworkLinkName("10.0.0.7", 4001), "10.0.0.7:4001");
    // A bare address with colons gets brackets; one already in brackets is not bracketed twice.
    EXPECT_EQ(NetworkLinkName("::1", 502), "[::1]:502");
    EXPECT_EQ(NetworkLinkName("[fe80::1]", 502), "[fe80::1]:502");
}

TEST(PollPeriodSeconds, CountsTheUnit) {
    // Units are 0 seconds, 1 minutes and 2 hours, and the result is capped at 2147483647. For
    // example, 35791394 minutes is 2147483640 seconds, but one minute more passes the cap. 596523
    // hours is 2147482800, while 596524 would be 2147486400 and is capped.
    struct Case {
        std::uint32_t refreshTime;
        std::uint8_t measure;
        std::uint32_t seconds;
    } cases[] = {
        {20, 0, 20},
        {2, 1, 120},
        {60, 0, 60},
        {1, 1, 60},
        {3, 2, 10800},
        {100, 2, 360000},
        {35791394, 1, 2147483640},
        {35791395, 1, 2147483647},
        {596523, 2, 2147482800},
        {596524, 2, 2147483647},
        {std::numeric_limits<std::uint32_t>::max(), 0, 2147483647},
        {std::numeric_limits<std::uint32_t>::max(), 2, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PollPeriodSeconds(c.refreshTime, c.measure), c.seconds)
            << c.refreshTime << " in unit " << int(c.measure);
    }
}

TEST(WithTenSecondMinimum, OnlyForSeconds) {
    // The floor of 10 applies only to unit 0. Minutes and hours are kept as they are, zero
    // included.
    struct Case {
        std::uint32_t refreshTime;
        std::uint8_t measure;
        std::uint32_t kept;
    } cases[] = {{5, 0, 10}, {9, 0, 10}, {10, 0, 10}, {11, 0, 11},
                 {5, 1, 5},  {1, 2, 1},  {0, 0, 10},  {0, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(WithTenSecondMinimum(c.refreshTime, c.measure), c.kept)
            << c.refreshTime << " in unit " << int(c.measure);
    }
}

} // namespace
} // namespace korvinta
