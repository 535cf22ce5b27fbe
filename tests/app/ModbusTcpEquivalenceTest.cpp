// The same controller served by an independent implementation (libmodbus) over Modbus TCP and
// over RTU on a serial line: the polling thread hands over the same record either way, so the
// operator sees the same values and texts whichever way the controller is reached.

#include "PollingFixture.h"
#include "app/ConditionerTexts.h"
#include "modbus/LibModbusServer.h"
#include "modbus/LibModbusTcpServer.h"
#include "platform/ServeMainThread.h"

#include <filesystem>
#include <optional>

namespace korvinta::test {
namespace {

// Holding registers up to the last block of air conditioners 7..9.
constexpr int ControllerRegisters = 0x2000 + 3 * ConditionerBlockSize;

// Nine air conditioners in all their kinds of state, the sensors either side of the limit.
void FillController(modbus_mapping_t& data) {
    std::uint16_t* registers = data.tab_registers;
    registers[ConditionerCountRegister] = 9;
    registers[LimitTemperatureRegister] = 25;
    registers[SwitchPeriodRegister] = 90;
    registers[InternalTemperatureRegister] = 22;
    registers[ExternalTemperatureRegister] = static_cast<std::uint16_t>(-3);
    registers[FirmwareVersionRegister] = 0x0102;
    registers[SensorModeRegister] = 1;
    const std::uint16_t states[MaxConditioners] = {0, 1, 2, 251, 253, 255, 1, 0, 2};
    for (int n = 1; n <= MaxConditioners; ++n) {
        std::uint16_t* block = registers + ConditionerBase(n);
        block[crUnitState] = states[n - 1];
        block[crMode] = 136;
        block[crFanSpeed] = 2;
        block[crSetTemperature] = 0x24;
        block[crErrorCode] = n == 3 ? 0x0E1 : 0;
        block[crUnitAddress] = static_cast<std::uint16_t>(n);
        block[crErrorCodeStyle] = '0';
        block[crRunningTimeHigh] = 1;
        block[crRunningTimeLow] = static_cast<std::uint16_t>(n * 100);
    }
}

class ModbusTcpEquivalence : public PollingTest {
protected:
    // The first record the thread hands over for these settings.
    std::optional<TSRCParams> FirstCycle(const TConnectionParams& connection) {
        TOwned<TModBusThread> thread = Create<TModBusThread>(connection, true);
        thread->SetOnData(TSRCParamsEvent::Bind<&ModbusTcpEquivalence::Record>(this));
        thread->Start();
        if (!ServeUntil([this] { return !cycles_.empty(); })) {
            return std::nullopt;
        }
        thread.reset();
        TSRCParams first = cycles_.front();
        cycles_.clear();
        return first;
    }

private:
    void Record(const TSRCParams& params) { cycles_.push_back(params); }
    std::vector<TSRCParams> cycles_;
};

TEST_F(ModbusTcpEquivalence, ModbusTcpShowsWhatTheSerialLineShows) {
    TLibModbusServer line(1, ControllerRegisters);
    FillController(line.Data());
    line.Start();
    std::filesystem::create_symlink(line.Path(), Link());
    TConnectionParams serial;
    serial.PortName = Link();
    serial.WriteReadDelay = 0;
    const std::optional<TSRCParams> onTheLine = FirstCycle(serial);
    ASSERT_TRUE(onTheLine);

    TLibModbusTcpServer network(ControllerRegisters);
    FillController(network.Data());
    network.Start();
    TConnectionParams tcp = serial;
    tcp.PortName = "TCP/IP";
    tcp.Network = TNetworkLink{"127.0.0.1", network.Port(), nmModbusTCP};
    const std::optional<TSRCParams> overTcp = FirstCycle(tcp);
    ASSERT_TRUE(overTcp);

    EXPECT_EQ(overTcp->State, StateGood);
    EXPECT_EQ(onTheLine->State, StateGood);
    ExpectSameValues(*overTcp, *onTheLine);
    // What was served arrived, so the equality above is not that of two empty records.
    EXPECT_EQ(overTcp->ConditionerCount, 9);
    EXPECT_EQ(overTcp->ExternalTemperature, -3);
    EXPECT_EQ(overTcp->Conditioners[9].RunningTime, RunningTimeMinutes(1, 900));
    EXPECT_EQ(StateText(overTcp->Conditioners[6]), "Нет связи");
}

} // namespace
} // namespace korvinta::test
