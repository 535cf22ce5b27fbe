// Single-register reads over a pseudo-terminal from the same libmodbus server: through our stack
// (numeric tag, RTU driver, serial port, no pause between write and read) and through a libmodbus
// client. Prints the ratio of the two median times per read.

#include "modbus/LibModbusServer.h"
#include "modbus/ModBusRTUDriver.h"
#include "modbus/RatioReporter.h"
#include "ports/SerialPort.h"
#include "tags/PLCTagNumber.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace korvinta {
namespace {

// Each side is registered Rounds times with this many iterations, so with five rounds each side
// makes 10000 reads and the reporter takes the median of five per-read times.
constexpr int Reads = 2000;
constexpr int RegisterAddress = 10;
constexpr std::uint16_t RegisterValue = 1234;

// Shared by both sides; it is made only after the benchmarks are registered, but before any of
// them runs.
std::unique_ptr<TLibModbusServer> server;

void OurStack(benchmark::State& state) {
    TOwned<TSerialPortDriver> port = Create<TSerialPortDriver>(nullptr);
    port->SetCOMPort(server->Path());
    // With no pause between write and read, the time per read is the line's and the stack's alone.
    port->SetWriteReadDelay(0);
    port->SetActive(true);
    TOwned<TModBusRTUDriver> driver = Create<TModBusRTUDriver>(nullptr);
    driver->SetReadSomethingAlways(false);
    driver->SetCommunicationPort(port.get());
    TOwned<TPLCTagNumber> tag = Create<TPLCTagNumber>(nullptr);
    tag->SetAutoRead(false);
    tag->SetPLCStation(1);
    tag->SetMemReadFunction(3);
    tag->SetMemAddress(RegisterAddress);
    tag->SetTagType(pttWord);
    tag->SetProtocolDriver(driver.get());
    for (auto _ : state) {
        tag->Read();
        // A failed status or a value other than RegisterValue ends the run with an error, and
        // TRatioReporter leaves errored runs out of its medians.
        if (tag->LastSyncReadStatus() != ioOk || tag->Value() != RegisterValue) {
            state.SkipWithError("read failed");
            break;
        }
    }
    // Released in the reverse order of creation: the tag holds the driver and the driver holds the
    // port.
    tag.reset();
    driver.reset();
    port.reset();
}

void LibModbusClient(benchmark::State& state) {
    modbus_t* context = modbus_new_rtu(server->Path().c_str(), 19200, 'N', 8, 1);
    if (context == nullptr || modbus_set_slave(context, 1) != 0 || modbus_connect(context) != 0) {
        state.SkipWithError("libmodbus client setup failed");
        modbus_free(context);
        return;
    }
    for (auto _ : state) {
        std::uint16_t value = 0;
        // modbus_read_registers returns the count of registers read, so anything but 1 is a
        // failure.
        if (modbus_read_registers(context, RegisterAddress, 1, &value) != 1 ||
            value != RegisterValue) {
            state.SkipWithError("read failed");
            break;
        }
    }
    modbus_close(context);
    modbus_free(context);
}

} // namespace
} // namespace korvinta

int main(int argc, char** argv) {
    using namespace korvinta;
    benchmark::Initialize(&argc, argv);
    RegisterRounds(&OurStack, &LibModbusClient, Reads);
    server = std::make_unique<TLibModbusServer>(1);
    server->Data().tab_registers[RegisterAddress] = RegisterValue;
    server->Start();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    server.reset();
    return 0;
}
