// Single-register reads over a pseudo-terminal from the same libmodbus server: through our stack
// (numeric tag, RTU driver, serial port, no pause between write and read) and through a libmodbus
// client. Prints the ratio of the two median times per read.

#include "modbus/LibModbusServer.h"
#include "modbus/ModBusRTUDriver.h"
#include "modbus/RatioReporter.h"
#include "modbus/RegisterReads.h"
#include "ports/SerialPort.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace korvinta {
namespace {

constexpr int Reads = 2000;

std::unique_ptr<TLibModbusServer> server;

void OurStack(benchmark::State& state) {
    TOwned<TSerialPortDriver> port = Create<TSerialPortDriver>(nullptr);
    port->SetCOMPort(server->Path());
    port->SetWriteReadDelay(0);
    port->SetActive(true);
    TOwned<TModBusRTUDriver> driver = Create<TModBusRTUDriver>(nullptr);
    driver->SetCommunicationPort(port.get());
    TagReads(state, *driver);
    driver.reset(); // before the port it uses
}

void LibModbusClient(benchmark::State& state) {
    LibModbusReads(state, modbus_new_rtu(server->Path().c_str(), 19200, 'N', 8, 1));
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
