// Interoperability with an independent Modbus master: mbpoll (built on libmodbus) against the
// simulator's pseudo-terminal.

#include "sim/ChildProcess.h"
#include "sim/SimProcess.h"

#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <unistd.h>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;

// Every test first asserts that this path is executable, so a missing mbpoll fails at once.
constexpr const char* Mbpoll = "/usr/bin/mbpoll";

struct PollResult {
    // Stays empty when mbpoll could not be spawned, because Finish then returns the default
    // result.
    std::optional<int> status;
    std::string output; // standard output and error
    std::map<int, long> values;
};

// Values mbpoll printed, by reference.
std::map<int, long> PrintedValues(const std::string& output) {
    // Matches lines such as "[44]: 258", a reference in brackets followed by a decimal that may be
    // negative, which gives {44, 258}.
    static const std::regex value(R"(\[(\d+)\]:\s+(-?\d+))");
    std::map<int, long> values;
    for (auto match = std::sregex_iterator(output.begin(), output.end(), value);
         match != std::sregex_iterator(); ++match) {
        // A reference printed twice keeps its last value.
        values[std::stoi((*match)[1])] = std::stol((*match)[2]);
    }
    return values;
}

// One mbpoll run, started and not yet waited for.
class MbpollRun {
public:
    MbpollRun(const std::vector<std::string>& argv, std::string errors)
        : errors_(std::move(errors)), started_(mbpoll_.Spawn(argv, errors_)) {}

    PollResult Finish() {
        PollResult result;
        if (!started_) {
            return result;
        }
        // Output and exit are each waited for up to 30 s; standard error went to the errors_ file
        // and is appended, so the values and the error texts are searched in one string.
        result.output = mbpoll_.ReadAll(30s);
        result.status = mbpoll_.Wait(30s);
        result.output += ReadFileText(errors_);
        result.values = PrintedValues(result.output);
        return result;
    }

private:
    ChildProcess mbpoll_;
    std::string errors_;
    bool started_;
};

class MbpollTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::access(Mbpoll, X_OK), 0) << "mbpoll is missing: scripts/bootstrap installs it";
        // Frozen time: values read are the simulator's starting values.
        ASSERT_TRUE(sim_.Start({"--link", (folder_.Path() / "ttyV0").string(), "--speed", "0"}));
    }

    // One mbpoll run on the simulator's link: 9600 baud, no parity, station 1, 0-based
    // references. `extra` selects the table, reference, count and values to write.
    PollResult Run(const std::vector<std::string>& extra) {
        std::vector<std::string> argv{Mbpoll, "-m", "rtu",  "-a", "1",  "-b",
                                      "9600", "-P", "none", "-0", "-o", "2"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // The word DEVICE in extra is replaced by the simulator's link path, so each test puts the
        // device where mbpoll expects it, for example before the value to write.
        const auto device = std::find_if(argv.begin(), argv.end(),
                                         [](const std::string& a) { return a == "DEVICE"; });
        if (device != argv.end()) {
            *device = sim_.LinkPath();
        }
        // All runs of a test share one standard error file.
        return MbpollRun(argv, (folder_.Path() / "mbpoll-stderr.txt").string()).Finish();
    }

    TempFolder folder_;
    SimProcess sim_;
};

TEST_F(MbpollTest, ReadsTheControllerRegisters) {
    // The simulator's starting values; 0x0102 prints as 258.
    const std::map<int, long> expected{{8, 3}, {10, 25}, {14, 60}, {44, 0x0102}};
    for (const auto& [reference, value] : expected) {
        const PollResult result =
            Run({"-t", "4", "-r", std::to_string(reference), "-c", "1", "-1", "DEVICE"});
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.values, (std::map<int, long>{{reference, value}})) << result.output;
    }
}

TEST_F(MbpollTest, ReadsInputRegistersToo) {
    // -t 3 reads the same reference 8 as an input register.
    const PollResult result = Run({"-t", "3", "-r", "8", "-c", "1", "-1", "DEVICE"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.values, (std::map<int, long>{{8, 3}})) << result.output;
}

TEST_F(MbpollTest, ReadsTheBlockOfAnAirConditioner) {
    // Air conditioner 7: the first block at 0x2000, not after unit 6.
    const PollResult result = Run({"-t", "4", "-r", "8192", "-c", "9", "-1", "DEVICE"});
    EXPECT_EQ(result.status, 0) << result.output;
    const std::map<int, long> expected{{8192, 255},  {8193, 136}, {8194, 128},
                                       {8195, 0x20}, {8196, 0},   {8197, 7},
                                       {8198, 48},   {8199, 0},   {8200, 600}};
    EXPECT_EQ(result.values, expected) << result.output;

    // 4096 is 0x1000, the first block, whose values differ from those of the last.
    const PollResult first = Run({"-t", "4", "-r", "4096", "-c", "9", "-1", "DEVICE"});
    EXPECT_EQ(first.status, 0) << first.output;
    const std::map<int, long> running{{4096, 1}, {4097, 136}, {4098, 2}, {4099, 0x22}, {4100, 0},
                                      {4101, 1}, {4102, 48},  {4103, 0}, {4104, 12345}};
    EXPECT_EQ(first.values, running) << first.output;
}

TEST_F(MbpollTest, WritesTheLimitAndReadsItBack) {
    // Without -c and -1, the value after the device is written.
    const PollResult write = Run({"-t", "4", "-r", "10", "DEVICE", "30"});
    EXPECT_EQ(write.status, 0) << write.output;
    EXPECT_NE(write.output.find("Written 1 references"), std::string::npos) << write.output;
    // A second run reads 30, so the write persists in the same simulator process between runs.
    const PollResult read = Run({"-t", "4", "-r", "10", "-c", "1", "-1", "DEVICE"});
    EXPECT_EQ(read.values, (std::map<int, long>{{10, 30}})) << read.output;
}

TEST_F(MbpollTest, GetsTheExceptionForAnUnmappedRegister) {
    // Register 9 is not mapped, which the slave answers with exception 2.
    const PollResult result = Run({"-t", "4", "-r", "9", "-c", "1", "-1", "DEVICE"});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("Illegal data address"), std::string::npos) << result.output;
    EXPECT_TRUE(result.values.empty()) << result.output;
}

TEST_F(MbpollTest, GetsTheExceptionForALimitOutOfRange) {
    // 50 is refused; the read back still gives the start value 25, so the refused write changed
    // nothing.
    const PollResult result = Run({"-t", "4", "-r", "10", "DEVICE", "50"});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("Illegal data value"), std::string::npos) << result.output;
    const PollResult read = Run({"-t", "4", "-r", "10", "-c", "1", "-1", "DEVICE"});
    EXPECT_EQ(read.values, (std::map<int, long>{{10, 25}})) << read.output;
}

// mbpoll as a Modbus TCP client of korvinta-sim --listen, several at once.
TEST(MbpollTcpTest, SeveralClientsReadTheControllerAtOnce) {
    ASSERT_EQ(::access(Mbpoll, X_OK), 0) << "mbpoll is missing: scripts/bootstrap installs it";
    TempFolder folder;
    SimProcess sim;
    // --listen 0 lets the simulator choose the port that ListenPort then reports.
    ASSERT_TRUE(sim.Start({"--listen", "0", "--speed", "0"}));
    const std::map<int, long> expected{{8, 3}, {10, 25}, {14, 60}, {44, 0x0102}};
    std::vector<std::unique_ptr<MbpollRun>> runs;
    // The map iterates in ascending reference order, and the results below are taken in that same
    // order.
    for (const auto& [reference, value] : expected) {
        // All are started before any is waited for, so their connections overlap.
        runs.push_back(std::make_unique<MbpollRun>(
            std::vector<std::string>{Mbpoll,
                                     "-m",
                                     "tcp",
                                     "-a",
                                     "1",
                                     "-p",
                                     std::to_string(sim.ListenPort()),
                                     "-0",
                                     "-o",
                                     "2",
                                     "-t",
                                     "4",
                                     "-r",
                                     std::to_string(reference),
                                     "-c",
                                     "1",
                                     "-l",
                                     "100",
                                     "-1",
                                     sim.ListenHost()},
            (folder.Path() / ("stderr-" + std::to_string(reference))).string()));
    }
    auto run = runs.begin();
    for (const auto& [reference, value] : expected) {
        // run advances alongside the map, pairing each result with the reference it was started
        // for.
        const PollResult result = (*run++)->Finish();
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.values, (std::map<int, long>{{reference, value}})) << result.output;
    }
}

TEST(MbpollTcpTest, WritesAndGetsExceptionsAsOnTheLine) {
    ASSERT_EQ(::access(Mbpoll, X_OK), 0) << "mbpoll is missing: scripts/bootstrap installs it";
    TempFolder folder;
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--listen", "0", "--speed", "0"}));
    // Each run uses the base arguments plus extra, where the host stands in the device's place.
    const auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> argv{
            Mbpoll, "-m", "tcp", "-a", "1", "-p", std::to_string(sim.ListenPort()),
            "-0",   "-o", "2",   "-t", "4"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return MbpollRun(argv, (folder.Path() / "stderr").string()).Finish();
    };
    const PollResult write = run({"-r", "10", sim.ListenHost(), "30"});
    EXPECT_EQ(write.status, 0) << write.output;
    const PollResult read = run({"-r", "10", "-c", "1", "-1", sim.ListenHost()});
    EXPECT_EQ(read.values, (std::map<int, long>{{10, 30}})) << read.output;
    // Only the text of the exception is checked here, not the exit status.
    const PollResult unmapped = run({"-r", "9", "-c", "1", "-1", sim.ListenHost()});
    EXPECT_NE(unmapped.output.find("Illegal data address"), std::string::npos) << unmapped.output;
}

} // namespace
} // namespace korvinta::test
