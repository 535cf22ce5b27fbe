// Single-register reads through our stack from libmodbus RTU servers on pseudo-terminals: one on
// the line directly, one through a real serial-to-Ethernet gateway (ser2net, raw TCP) in front of
// it (a line of its own: the gateway keeps its line open a while after a client leaves). Prints
// the ratio of the two median times per read: what the gateway's hop costs an operator's poll.

#include "modbus/LibModbusServer.h"
#include "modbus/ModBusRTUDriver.h"
#include "modbus/RatioReporter.h"
#include "modbus/RegisterReads.h"
#include "ports/SerialPort.h"
#include "ports/TcpPort.h"
#include "sim/Ser2netProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace korvinta {
namespace {

constexpr int Reads = 500;
constexpr TSides Sides{"ThroughGateway", "DirectLine"};

std::unique_ptr<TLibModbusServer> directServer;
std::unique_ptr<TLibModbusServer> gatewayServer;
std::unique_ptr<test::Ser2netProcess> gateway;

std::unique_ptr<TLibModbusServer> StartServer() {
    auto server = std::make_unique<TLibModbusServer>(1);
    server->Data().tab_registers[RegisterAddress] = RegisterValue;
    server->Start();
    return server;
}

void ReadThrough(benchmark::State& state, TCommPortDriver& port) {
    TOwned<TModBusRTUDriver> driver = Create<TModBusRTUDriver>(nullptr);
    driver->SetCommunicationPort(&port);
    TagReads(state, *driver);
}

void DirectLine(benchmark::State& state) {
    TOwned<TSerialPortDriver> port = Create<TSerialPortDriver>(nullptr);
    port->SetCOMPort(directServer->Path());
    port->SetTimeout(1000); // as the gateway's port: a busy machine must not fail a read
    port->SetWriteReadDelay(0);
    port->SetActive(true);
    ReadThrough(state, *port);
}

void ThroughGateway(benchmark::State& state) {
    TOwned<TTCPPortDriver> port = Create<TTCPPortDriver>(nullptr);
    port->SetHost("127.0.0.1");
    port->SetTCPPort(static_cast<std::uint16_t>(gateway->Port()));
    port->SetActive(true);
    if (!port->Connected()) {
        state.SkipWithError("no connection to the gateway");
        return;
    }
    ReadThrough(state, *port);
}

} // namespace
} // namespace korvinta

int main(int argc, char** argv) {
    using namespace korvinta;
    benchmark::Initialize(&argc, argv);
    RegisterRounds(&ThroughGateway, &DirectLine, Reads, Sides);
    directServer = StartServer();
    gatewayServer = StartServer();
    gateway = std::make_unique<test::Ser2netProcess>();
    if (!gateway->Start(gatewayServer->Path(), test::Ser2netProcess::smRaw)) {
        std::fprintf(stderr, "ser2net did not start\n");
        return 1;
    }
    TRatioReporter reporter(Sides);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    gateway.reset();
    gatewayServer.reset();
    directServer.reset();
    return 0;
}
