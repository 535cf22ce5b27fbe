// Single-register reads over loopback TCP from the same libmodbus server: through our stack
// (numeric tag, Modbus TCP driver, TCP port) and through a libmodbus TCP client. Prints the
// ratio of the two median times per read, and of the CPU time per read.

#include "modbus/LibModbusTcpServer.h"
#include "modbus/ModBusTCPDriver.h"
#include "modbus/RatioReporter.h"
#include "modbus/RegisterReads.h"
#include "ports/TcpPort.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace korvinta {
namespace {

constexpr int Reads = 5000;

std::unique_ptr<TLibModbusTcpServer> server;

void OurStack(benchmark::State& state) {
    TOwned<TTCPPortDriver> port = Create<TTCPPortDriver>(nullptr);
    port->SetHost("127.0.0.1");
    port->SetTCPPort(server->Port());
    port->SetActive(true);
    TOwned<TModBusTCPDriver> driver = Create<TModBusTCPDriver>(nullptr);
    driver->SetCommunicationPort(port.get());
    TagReads(state, *driver);
    driver.reset(); // before the port it uses
}

void LibModbusClient(benchmark::State& state) {
    LibModbusReads(state, modbus_new_tcp("127.0.0.1", server->Port()));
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
    reporter.PrintRatio();
    benchmark::Shutdown();
    server.reset();
    return 0;
}
