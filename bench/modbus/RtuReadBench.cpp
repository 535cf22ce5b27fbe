// Single-register reads over a pseudo-terminal from the same libmodbus server: through our stack
// (numeric tag, RTU driver, serial port, no pause between write and read) and through a libmodbus
// client. Prints the ratio of the two median times per read.

#include "modbus/LibModbusServer.h"
#include "modbus/ModBusRTUDriver.h"
#include "ports/SerialPort.h"
#include "tags/PLCTagNumber.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvinta {
namespace {

constexpr int Reads = 2000;
constexpr int RegisterAddress = 10;
constexpr std::uint16_t RegisterValue = 1234;

std::unique_ptr<TLibModbusServer> server;

void OurStack(benchmark::State& state) {
    TOwned<TSerialPortDriver> port = Create<TSerialPortDriver>(nullptr);
    port->SetCOMPort(server->Path());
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
    modbus_t* context = modbus_new_rtu(server->Path().c_str(), 19200, 'N', 8, 1);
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
    modbus_close(context);
    modbus_free(context);
}

// Rounds alternate between the two sides, so a busy spell of the machine hits both alike.
constexpr int Rounds = 5;

void RegisterRounds() {
    for (int round = 0; round < Rounds; ++round) {
        for (const auto& [name, fn] :
             {std::pair{"OurStack", &OurStack}, std::pair{"LibModbusClient", &LibModbusClient}}) {
            benchmark::RegisterBenchmark(name, fn)->Iterations(Reads)->UseRealTime()->Unit(
                benchmark::kMicrosecond);
        }
    }
}

// The console report, and each round's time per read of both sides for the ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Medians, since a busy machine adds only slow outliers.
    void PrintRatio() const {
        const auto ours = times_.find("OurStack");
        const auto theirs = times_.find("LibModbusClient");
        if (ours == times_.end() || theirs == times_.end()) {
            return;
        }
        const double oursUs = Median(ours->second);
        const double theirsUs = Median(theirs->second);
        std::printf("median per read over %zu rounds: ours %.1f us, libmodbus %.1f us, "
                    "ours/libmodbus %.3f\n",
                    ours->second.size(), oursUs, theirsUs, oursUs / theirsUs);
    }

private:
    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    std::map<std::string, std::vector<double>> times_;
};

} // namespace
} // namespace korvinta

int main(int argc, char** argv) {
    using namespace korvinta;
    benchmark::Initialize(&argc, argv);
    RegisterRounds();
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
