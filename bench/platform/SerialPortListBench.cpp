// What the polling thread pays for its port check before every register read, against a full
// listing for comparison.

#include "platform/SerialPortList.h"

#include "platform/PseudoTerminal.h"
#include "platform/TempFolder.h"

#include <benchmark/benchmark.h>

namespace korvinta {
namespace {

const TSystemSerialPortList& SystemList() {
    static const TSystemSerialPortList list("/sys/class/tty", "/dev", "");
    return list;
}

// A hardware port as sysfs shows it (on this machine the console, which is never opened).
void BM_PortListedHardware(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SystemList().PortListed("/dev/ttyS0"));
    }
}
BENCHMARK(BM_PortListedHardware);

// A port that is not there (an unplugged adapter).
void BM_PortListedMissing(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SystemList().PortListed("/dev/ttyUSB7"));
    }
}
BENCHMARK(BM_PortListedMissing);

// The simulator's link in the runtime folder, through the process-wide list as the thread asks.
void BM_PortListedSimulatorLink(benchmark::State& state) {
    TempFolder runtime;
    PseudoTerminal terminal;
    std::filesystem::create_symlink(terminal.Path(), runtime.Path() / "ttyV0");
    const std::string name = (runtime.Path() / "ttyV0").string();
    SetSerialPortList(
        std::make_shared<const TSystemSerialPortList>("/sys/class/tty", "/dev", runtime.Path()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SerialPortList()->PortListed(name));
    }
    if (!SerialPortList()->PortListed(name)) {
        state.SkipWithError("link not listed");
    }
    SetSerialPortList(nullptr);
}
BENCHMARK(BM_PortListedSimulatorLink);

void BM_PortNames(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SystemList().PortNames());
    }
}
BENCHMARK(BM_PortNames);

} // namespace
} // namespace korvinta

BENCHMARK_MAIN();
