// What one polling cycle reads, and what the record holds afterwards.

#include "PollingFixture.h"

#include "app/RegisterMap.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace korvinta::test {
namespace {

// The registers every read request in the simulator's --verbose log asked for, in order.
std::vector<int> RequestedRegisters(const std::string& logPath) {
    // Only 8-byte frames with function code 3 count as read requests. Bytes 2 and 3 hold the first
    // register with the high byte first, so "00 28" gives 40.
    std::vector<int> registers;
    std::ifstream log(logPath);
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what != "request") {
            continue;
        }
        std::vector<int> bytes;
        std::string hex;
        while (words >> hex) {
            bytes.push_back(std::stoi(hex, nullptr, 16));
        }
        if (bytes.size() == 8 && bytes[1] == 3) {
            registers.push_back(bytes[2] << 8 | bytes[3]);
        }
    }
    return registers;
}

// Distinct register values for air conditioner n. States other than off and on keep the
// simulator's rotation away from them.
struct UnitRegisters {
    // The fields follow the block's register order, so values[offset] below writes
    // ConditionerBase(n)+offset.
    int State, Mode, FanSpeed, SetTemperature, ErrorCode, Address, ErrorCodeStyle, RunningHigh,
        RunningLow;
};
UnitRegisters Unit(int n) {
    // Unit 8 gets 0xFFFF, which must come back as -1, and unit 9 repeats 2. Every other field is
    // derived from n, so no two units match: unit 3 gets mode 131, error code 21, address 103 and
    // running words 3 and 3000.
    const int states[] = {2, 251, 252, 253, 254, 255, 3, 0xFFFF, 2};
    return {states[n - 1], 128 + n, n, 0x20 + n, 7 * n, 100 + n, 48 + n, n, 1000 * n};
}

class ModBusThreadCycle : public PollingTest {
protected:
    // The log lies in the test's temp folder, so each test reads only its own simulator's
    // requests.
    std::string LogPath() const { return (folder_.Path() / "sim.log").string(); }

    // Runs exactly one cycle: the thread is asked to end during its first hand-over.
    void OneCycle() {
        // The data handler runs while the hand-over is served and asks the thread to end there.
        // Finished then turns true with exactly one recorded hand-over.
        onData_ = [this](const TSRCParams&) { thread_->Terminate(); };
        Connect();
        ASSERT_TRUE(ServeUntil([this] { return thread_->Finished(); }));
        ASSERT_EQ(handOvers_.size(), 1u);
    }
};

TEST_F(ModBusThreadCycle, FullCycleWithNineConditionersEqualsTheSimulator) {
    StartSim({"--conditioners", "9"});
    // This maps register address to value. The count 9 comes from register 8, and SensorMode 2 is
    // the low byte of 0x102 in register 45.
    const std::map<int, int> controller = {{8, 9},       {10, 33},     {11, 0x1FF},
                                           {14, 120},    {40, 21},     {41, -3},
                                           {43, 0xFFFE}, {44, 0x0203}, {45, 0x102}};
    for (const auto& [address, value] : controller) {
        Set(address, value);
    }
    // Every block is filled so that the check below covers all nine units.
    for (int n = 1; n <= MaxConditioners; ++n) {
        const UnitRegisters unit = Unit(n);
        const int values[] = {unit.State,          unit.Mode,        unit.FanSpeed,
                              unit.SetTemperature, unit.ErrorCode,   unit.Address,
                              unit.ErrorCodeStyle, unit.RunningHigh, unit.RunningLow};
        for (int offset = 0; offset < ConditionerBlockSize; ++offset) {
            Set(ConditionerBase(n) + offset, values[offset]);
        }
    }
    OneCycle();

    const TSRCParams& params = handOvers_[0].Params;
    EXPECT_EQ(params.State, 0);
    EXPECT_EQ(params.ConditionerCount, 9);
    EXPECT_EQ(params.LimitTemperature, 33);
    EXPECT_EQ(params.Register11, 0xFF); // the low 8 bits
    EXPECT_EQ(params.SwitchPeriod, 120);
    EXPECT_EQ(params.InternalTemperature, 21);
    EXPECT_EQ(params.ExternalTemperature, -3);
    EXPECT_EQ(params.Register43, -2); // sign-extended
    EXPECT_EQ(params.FirmwareVersion, 0x0203);
    EXPECT_EQ(params.SensorMode, 2);
    for (int n = 1; n <= MaxConditioners; ++n) {
        SCOPED_TRACE("air conditioner " + std::to_string(n));
        const UnitRegisters unit = Unit(n);
        const TConditioner& read = params.Conditioners[n];
        EXPECT_EQ(read.UnitState, static_cast<std::int16_t>(unit.State));
        EXPECT_EQ(read.Mode, unit.Mode);
        EXPECT_EQ(read.FanSpeed, unit.FanSpeed);
        EXPECT_EQ(read.SetTemperature, unit.SetTemperature);
        EXPECT_EQ(read.ErrorCode, unit.ErrorCode);
        EXPECT_EQ(read.UnitAddress, unit.Address);
        EXPECT_EQ(read.ErrorCodeStyle, unit.ErrorCodeStyle);
        // The running time is compared with RunningTimeMinutes applied to the block's high and low
        // words as unsigned 16-bit values.
        EXPECT_EQ(read.RunningTime,
                  RunningTimeMinutes(static_cast<std::uint16_t>(unit.RunningHigh),
                                     static_cast<std::uint16_t>(unit.RunningLow)));
    }
    // The 0xFFFF written to unit 8's state register arrives sign-extended.
    EXPECT_EQ(params.Conditioners[8].UnitState, -1);
}

TEST_F(ModBusThreadCycle, ThreeConditionersAreThirtySixReadsAndNothingElse) {
    StartSim({"--conditioners", "3", "--verbose"}, LogPath());
    OneCycle();

    const std::vector<int> requested = RequestedRegisters(LogPath());
    // Nine controller registers, each read once and in this order, come before the three unit
    // blocks. That makes 9 + 3 × 9 = 36 reads.
    std::vector<int> expected = {8, 10, 11, 14, 40, 41, 43, 44, 45};
    for (int n = 1; n <= 3; ++n) {
        for (int offset = 0; offset < ConditionerBlockSize; ++offset) {
            expected.push_back(ConditionerBase(n) + offset);
        }
    }
    EXPECT_EQ(requested, expected);
    for (const int address : requested) {
        EXPECT_LT(address, ConditionerBase(4)) << "air conditioners 4 to 9 are never touched";
    }
}

TEST_F(ModBusThreadCycle, SensorAboveFortyIsReadThreeTimesAtMost) {
    StartSim({"--conditioners", "0", "--verbose"}, LogPath());
    // Register 40 is 85, above the rule's 40, so it is requested three times and the last reading
    // is handed over.
    Set(40, 85); // read again, and again, then kept
    Set(41, 40); // not above the limit of the rule: read once
    OneCycle();

    const std::vector<int> requested = RequestedRegisters(LogPath());
    EXPECT_EQ(std::count(requested.begin(), requested.end(), 40), 3);
    EXPECT_EQ(std::count(requested.begin(), requested.end(), 41), 1);
    EXPECT_EQ(handOvers_[0].Params.InternalTemperature, 85);
    EXPECT_EQ(handOvers_[0].Params.ExternalTemperature, 40);
}

TEST_F(ModBusThreadCycle, SwitchingPeriodZeroIsStoredAsTwo) {
    StartSim({"--conditioners", "0"});
    // Zero in register 14 is replaced by 2 before the hand-over.
    Set(14, 0);
    OneCycle();
    EXPECT_EQ(handOvers_[0].Params.SwitchPeriod, 2);
}

TEST_F(ModBusThreadCycle, RecordKeepsAirConditionersAboveTheCount) {
    StartSim({"--conditioners", "2"});
    Connect();
    ASSERT_TRUE(WaitForCycles(1));
    // This runs once the first two-unit cycle has been handed over. It writes 77 to unit 2's
    // address and drops the count to 1, so later cycles read unit 1 only. The record keeps the 2
    // it read earlier, and 77 never appears.
    onData_ = [this](const TSRCParams& params) {
        // The second air conditioner was read in an earlier cycle; the count drops to one.
        if (params.ConditionerCount == 2) {
            Set(ConditionerBase(2) + crUnitAddress, 77);
            Set(8, 1);
        }
    };
    // Serving continues until a cycle that read the count as 1 has been handed over.
    ASSERT_TRUE(ServeUntil([this] { return handOvers_.back().Params.ConditionerCount == 1; }));
    const TSRCParams& last = handOvers_.back().Params;
    EXPECT_EQ(last.Conditioners[2].UnitAddress, 2) << "no longer read, so not updated";
    EXPECT_EQ(last.Conditioners[1].UnitAddress, 1);
}

} // namespace
} // namespace korvinta::test
