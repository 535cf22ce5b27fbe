// Single-register reads over loopback TCP from the same libmodbus server: through our stack
// (numeric tag, Modbus TCP driver, TCP port) and through a libmodbus TCP client. Prints the
// ratio of the two median times per read, and of the CPU time per read.

#include "modbus/LibModbusTcpServer.h"
#include "modbus/ModBusTCPDriver.h"
#include "modbus/RatioReporter.h"
#include "ports/TcpPort.h"
#include "tags/PLCTagNumber.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace korvinta {
namespace {

// Iterations per registration; RegisterRounds registers each side five times, alternating, so each
// side reads 25000 times in all.
constexpr int Reads = 5000;
constexpr int RegisterAddress = 10;
constexpr std::uint16_t RegisterValue = 1234;

// One server for both sides, both connecting to its Port() on loopback; main starts it with the
// register set before the benchmarks run.
std::unique_ptr<TLibModbusTcpServer> server;

void OurStack(benchmark::State& state) {
    TOwned<TTCPPortDriver> port = Create<TTCPPortDriver>(nullptr);
    port->SetHost("127.0.0.1");
    port->SetTCPPort(server->Port());
    // Set up outside the timed loop, so only the reads are timed.
    port->SetActive(true);
    TOwned<TModBusTCPDriver> driver = Create<TModBusTCPDriver>(nullptr);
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
        // Stops at the first failed read or wrong value; the errored run is then left out of the
        // ratio.
        if (tag->LastSyncReadStatus() != ioOk || tag->Value() != RegisterValue) {
            state.SkipWithError("read failed");
            break;
        }
    }
    tag.reset();
    driver.reset();
    port.reset();
}

void LibModbusClient(benchmark::State& state) {
    modbus_t* context = modbus_new_tcp("127.0.0.1", server->Port());
    // A null context short-circuits the setup calls; any failure skips the run after freeing the
    // context.
    if (context == nullptr || modbus_set_slave(context, 1) != 0 || modbus_connect(context) != 0) {
        state.SkipWithError("libmodbus client setup failed");
        modbus_free(context);
        return;
    }
    for (auto _ : state) {
        std::uint16_t value = 0;
        if (modbus_read_registers(context, RegisterAddress, 1, &value) != 1 ||
            value != RegisterValue) {
            state.SkipWithError("read failed");
            break;
        }
    }
    // Closed and freed after the loop, so the connection is made once per run.
    modbus_close(context);
    modbus_free(context);
}

} // namespace
} // namespace korvinta

int main(int argc, char** argv) {
    using namespace korvinta;
    benchmark::Initialize(&argc, argv);
    RegisterRounds(&OurStack, &LibModbusClient, Reads);
    server = std::make_unique<TLibModbusTcpServer>();
    server->Data().tab_registers[RegisterAddress] = RegisterValue;
    server->Start();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints the median time and CPU time per read of each side and the OurStack/LibModbusClient
    // ratio, from the runs collected in ReportRuns.
    reporter.PrintRatio();
    benchmark::Shutdown();
    server.reset();
    return 0;
}
