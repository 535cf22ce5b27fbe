#include "sim/SimProcess.h"
#include "sim/LineClient.h"

#include "modbus/Crc16.h"
#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <termios.h>

namespace korvinta::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = LineClient::Bytes;

Bytes Framed(Bytes frame) {
    frame.resize(frame.size() + 2);
    AppendCrc16(frame);
    return frame;
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::uint16_t Word(const Bytes& reply, std::size_t index) {
    return static_cast<std::uint16_t>(reply[index] << 8 | reply[index + 1]);
}

class SimProcessTest : public ::testing::Test {
protected:
    std::string Link() const { return (folder_.Path() / "ttyV0").string(); }

    void StartSim(std::vector<std::string> arguments, const std::string& stderrPath = {}) {
        arguments.insert(arguments.begin(), {"--link", Link()});
        ASSERT_TRUE(sim_.Start(arguments, stderrPath));
    }

    bool LinkExists() const { return fs::exists(fs::symlink_status(Link())); }

    TempFolder folder_;
    SimProcess sim_;
};

TEST_F(SimProcessTest, ReadyLineNamesTheTerminalAndItsLink) {
    StartSim({});
    EXPECT_EQ(sim_.LinkPath(), Link());
    EXPECT_TRUE(sim_.PtsPath().starts_with("/dev/pts/"));
    ASSERT_TRUE(fs::is_symlink(Link()));
    EXPECT_EQ(fs::read_symlink(Link()), sim_.PtsPath());
    EXPECT_EQ(sim_.Stop(), 0);
}

TEST_F(SimProcessTest, ServesTheRegisterMapOnTheLink) {
    StartSim({});
    LineClient line(Link());
    ASSERT_TRUE(line.IsOpen());
    EXPECT_EQ(line.Transact({1, 3, 0, 8, 0, 1}, 7), Framed({1, 3, 2, 0, 3}));
    EXPECT_EQ(line.Transact({1, 3, 0, 9, 0, 1}, 5), Framed({1, 0x83, 2}));
    EXPECT_EQ(line.Transact({1, 6, 0, 10, 0, 30}, 8), Framed({1, 6, 0, 10, 0, 30}));
    EXPECT_EQ(line.Transact({1, 3, 0, 10, 0, 1}, 7), Framed({1, 3, 2, 0, 30}));
}

TEST_F(SimProcessTest, CommandsAreAnsweredOkOrWithAReason) {
    StartSim({});
    EXPECT_EQ(sim_.Command("set 10 33"), "ok");
    EXPECT_EQ(sim_.Command("set 9 1"), "error register not mapped");
    EXPECT_EQ(sim_.Command("bogus"), "error unknown command bogus");
    LineClient line(Link());
    EXPECT_EQ(line.Transact({1, 3, 0, 10, 0, 1}, 7), Framed({1, 3, 2, 0, 33}));
}

TEST_F(SimProcessTest, CommandLineSettingsApplyBeforeTheFirstRequest) {
    StartSim({"--conditioners", "5", "--set", "44=0x0203", "--set", "0x1004=6"});
    LineClient line(Link());
    EXPECT_EQ(line.Transact({1, 3, 0, 8, 0, 1}, 7), Framed({1, 3, 2, 0, 5}));
    EXPECT_EQ(line.Transact({1, 3, 0, 44, 0, 1}, 7), Framed({1, 3, 2, 2, 3}));
    EXPECT_EQ(line.Transact({1, 3, 0x10, 0x04, 0, 1}, 7), Framed({1, 3, 2, 0, 6}));
}

TEST_F(SimProcessTest, SilentStopsAndResumesAnswering) {
    StartSim({});
    LineClient line(Link());
    EXPECT_EQ(sim_.Command("silent on"), "ok");
    EXPECT_TRUE(line.Transact({1, 6, 0, 10, 0, 30}, 8, 300ms).empty());
    EXPECT_EQ(sim_.Command("silent off"), "ok");
    EXPECT_EQ(line.Transact({1, 3, 0, 10, 0, 1}, 7), Framed({1, 3, 2, 0, 25}))
        << "a request the silent controller never heard is not carried out";
}

TEST_F(SimProcessTest, GarbleSpoilsTheCrcOfEveryReply) {
    StartSim({});
    LineClient line(Link());
    EXPECT_EQ(sim_.Command("garble on"), "ok");
    const Bytes garbled = line.Transact({1, 3, 0, 8, 0, 1}, 7);
    ASSERT_EQ(garbled.size(), 7u);
    EXPECT_FALSE(CheckCrc16(garbled));
    EXPECT_EQ(Bytes(garbled.begin(), garbled.begin() + 5), (Bytes{1, 3, 2, 0, 3}));
    EXPECT_EQ(sim_.Command("garble off"), "ok");
    EXPECT_EQ(line.Transact({1, 3, 0, 8, 0, 1}, 7), Framed({1, 3, 2, 0, 3}));
}

TEST_F(SimProcessTest, IgnoresOtherStationsAndDamagedFramesButHearsBroadcasts) {
    StartSim({"--address", "7"});
    LineClient line(Link());
    EXPECT_TRUE(line.Transact({1, 3, 0, 8, 0, 1}, 7, 300ms).empty());
    Bytes damaged = Framed({7, 6, 0, 10, 0, 35});
    damaged[6] ^= 0xFF;
    ASSERT_TRUE(line.Write(damaged));
    EXPECT_TRUE(line.ReadUntilQuiet(300ms).empty());
    EXPECT_TRUE(line.Transact({0, 6, 0, 10, 0, 33}, 8, 300ms).empty());
    EXPECT_EQ(line.Transact({7, 3, 0, 10, 0, 1}, 7), Framed({7, 3, 2, 0, 33}));
}

TEST_F(SimProcessTest, AHalfFrameIsForgottenAfterASilence) {
    StartSim({});
    LineClient line(Link());
    ASSERT_TRUE(line.Write(Bytes{1, 3, 0}));
    EXPECT_TRUE(line.ReadUntilQuiet(300ms).empty());
    EXPECT_EQ(line.Transact({1, 3, 0, 8, 0, 1}, 7), Framed({1, 3, 2, 0, 3}));
}

TEST_F(SimProcessTest, KeepsServingAfterAMasterClosesTheLine) {
    StartSim({});
    for (int round = 0; round < 3; ++round) {
        LineClient line(Link());
        ASSERT_TRUE(line.IsOpen());
        EXPECT_EQ(line.Transact({1, 3, 0, 8, 0, 1}, 7), Framed({1, 3, 2, 0, 3})) << round;
    }
}

TEST_F(SimProcessTest, RepliesWaitForTheLineTimeAndTheTurnaround) {
    // 8 + 7 bytes at 1200 baud take 125 ms, plus 300 ms of turnaround.
    StartSim({"--baud", "1200", "--reply-delay", "300"});
    LineClient line(Link());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(line.Transact({1, 3, 0, 8, 0, 1}, 7), Framed({1, 3, 2, 0, 3}));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 425ms) << "never sooner";
}

TEST_F(SimProcessTest, StrictBaudAnswersOnlyAtItsOwnSpeed) {
    StartSim({"--baud", "19200", "--strict-baud", "--address", "37"});
    LineClient line(Link());
    ASSERT_TRUE(line.IsOpen());
    const Bytes request = Framed({37, 3, 0, 8, 0, 1});
    for (const unsigned speed : {B9600, B38400, B1200}) {
        ASSERT_TRUE(line.SetSpeed(speed));
        ASSERT_TRUE(line.Write(request));
        EXPECT_TRUE(line.ReadUntilQuiet(300ms).empty()) << "speed code " << speed;
    }
    ASSERT_TRUE(line.SetSpeed(B19200));
    ASSERT_TRUE(line.Write(request));
    EXPECT_EQ(line.Read(7, 5s), Framed({37, 3, 2, 0, 3}));
}

TEST_F(SimProcessTest, VerboseLogsRequestsAndRepliesInHex) {
    const std::string log = (folder_.Path() / "stderr.txt").string();
    StartSim({"--verbose"}, log);
    {
        LineClient line(Link());
        EXPECT_EQ(line.Transact({1, 3, 0, 8, 0, 1}, 7).size(), 7u);
    }
    EXPECT_EQ(sim_.Stop(), 0);
    const std::string text = ReadFileText(log);
    EXPECT_NE(text.find("request 01 03 00 08 00 01 05 C8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("reply 01 03 02 00 03 F8 45\n"), std::string::npos) << text;
}

TEST_F(SimProcessTest, UnitsRotateOverAcceleratedTime) {
    // 100 simulated minutes a second, a unit every ten minutes, well below the limit.
    StartSim({"--speed", "6000", "--set", "14=10", "--set", "41=10"});
    LineClient line(Link());
    std::vector<int> seen;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (seen.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        // Units 1 and 2 whole and the state of unit 3: 19 registers in one snapshot.
        const Bytes reply = line.Transact({1, 3, 0x10, 0x00, 0, 19}, 5 + 38);
        ASSERT_EQ(reply.size(), 43u);
        ASSERT_TRUE(CheckCrc16(reply));
        std::vector<int> on;
        for (int unit = 0; unit < 3; ++unit) {
            if (Word(reply, 3 + 18 * static_cast<std::size_t>(unit)) == 1) {
                on.push_back(unit + 1);
            }
        }
        ASSERT_EQ(on.size(), 1u) << "exactly one unit runs at a time";
        if (seen.empty() || seen.back() != on[0]) {
            seen.push_back(on[0]);
        }
    }
    ASSERT_GE(seen.size(), 3u) << "the rotation moved on";
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], seen[i - 1] % 3 + 1) << "the next unit takes over";
    }
}

TEST_F(SimProcessTest, QuitEndsCleanly) {
    StartSim({});
    EXPECT_EQ(sim_.Command("quit"), "ok");
    EXPECT_EQ(sim_.WaitExit(), 0);
    EXPECT_FALSE(LinkExists());
}

class StopSignal : public SimProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignal, EndsCleanlyAndRemovesTheLink) {
    StartSim({});
    {
        LineClient line(Link()); // also with a master on the line
        ASSERT_TRUE(sim_.Process().Signal(GetParam()));
        EXPECT_EQ(sim_.WaitExit(), 0);
    }
    EXPECT_FALSE(LinkExists());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// Clock ticks of processor time the process has used so far.
long CpuTicks(pid_t pid) {
    const std::string text = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0;
    long system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) {
            user = std::stol(field);
        } else if (index == 15) {
            system = std::stol(field);
        }
    }
    return user + system;
}

TEST_F(SimProcessTest, TheEndOfTheCommandsNeitherEndsNorSpinsTheSimulator) {
    StartSim({});
    sim_.CloseCommands();
    const long before = CpuTicks(sim_.Process().Pid());
    std::this_thread::sleep_for(1s);
    const long used = CpuTicks(sim_.Process().Pid()) - before;
    EXPECT_LT(used, ::sysconf(_SC_CLK_TCK) / 2) << "a spinning loop would use the whole second";
    LineClient line(Link());
    EXPECT_EQ(line.Transact({1, 3, 0, 8, 0, 1}, 7), Framed({1, 3, 2, 0, 3}));
    EXPECT_EQ(sim_.Stop(), 0);
    EXPECT_FALSE(LinkExists());
}

TEST_F(SimProcessTest, RefusesToReplaceAFile) {
    {
        std::ofstream file(Link());
        file << "keep me";
    }
    EXPECT_FALSE(sim_.Start({"--link", Link()}));
    EXPECT_EQ(sim_.WaitExit(), 1);
    std::ifstream file(Link());
    std::string content;
    std::getline(file, content);
    EXPECT_EQ(content, "keep me");
}

TEST_F(SimProcessTest, ReplacesAStaleLink) {
    fs::create_symlink("/dev/null", Link());
    StartSim({});
    EXPECT_EQ(fs::read_symlink(Link()), sim_.PtsPath());
    EXPECT_EQ(sim_.Stop(), 0);
    EXPECT_FALSE(LinkExists());
}

class BadCommandLine : public SimProcessTest,
                       public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(BadCommandLine, EndsWithAUsageErrorAndNoLink) {
    std::vector<std::string> arguments{"--link", Link()};
    arguments.insert(arguments.end(), GetParam().begin(), GetParam().end());
    EXPECT_FALSE(sim_.Start(arguments));
    EXPECT_EQ(sim_.WaitExit(), 2);
    EXPECT_FALSE(LinkExists());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--set", "9=1"},
                      std::vector<std::string>{"--mode", "ascii", "--set", "30=1"}));

TEST_F(SimProcessTest, WestControllerAnswersReadsSendsExecutesAndTheScanTable) {
    StartSim({"--mode", "ascii", "--address", "5"});
    LineClient line(Link());
    ASSERT_TRUE(line.Write("L05S?*"));
    EXPECT_EQ(Text(line.Read(11, 5s)), "L05S02501A*");
    ASSERT_TRUE(line.Write("L05]?*"));
    EXPECT_EQ(Text(line.Read(6, 5s)), "L05]20");
    EXPECT_EQ(Text(line.Read(22, 5s)), "0250102461003500000"
                                       "0A*");
    ASSERT_TRUE(line.Write("L05S#03001*"));
    EXPECT_EQ(Text(line.Read(11, 5s)), "L05S03001I*");
    ASSERT_TRUE(line.Write("L05SI*"));
    EXPECT_EQ(Text(line.Read(11, 5s)), "L05S03001I*");
    ASSERT_TRUE(line.Write("L01S?*"));
    EXPECT_TRUE(line.ReadUntilQuiet(300ms).empty()) << "another controller's request";
    EXPECT_EQ(sim_.Command("set 0 -12.5"), "ok");
    EXPECT_EQ(sim_.Command("garble on"), "ok");
    ASSERT_TRUE(line.Write("L05S?*"));
    EXPECT_EQ(Text(line.Read(11, 5s)), "L05S01256A#");
}

} // namespace
} // namespace korvinta::test
