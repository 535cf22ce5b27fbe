/*
 * Times one write-then-read exchange through TSerialPortDriver over a pseudo-terminal, against a
 * thread on the master side that answers each 8-byte request with 5 bytes. The port is opened on
 * the terminal's path before the answering device starts, and an exchange whose read did not end
 * iorOK is counted in "failed" rather than stopping the run.
 */
#include "platform/PseudoTerminal.h"
#include "ports/SerialPort.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <atomic>
#include <thread>

namespace korvinta {
namespace {

// A device on the master side of a pseudo-terminal that answers every 8-byte request with a
// 5-byte reply, as a controller answers a one-register read.
class TEchoDevice {
public:
    // thread_ is the last member, so pty_ and stop_ are set before Serve starts reading them.
    explicit TEchoDevice(const PseudoTerminal& pty) : pty_(pty), thread_([this] { Serve(); }) {}
    ~TEchoDevice() {
        stop_ = true;
        thread_.join();
    }

private:
    void Serve() {
        BYTES request;
        while (!stop_) {
            pollfd entry{pty_.Master(), POLLIN, 0};
            // The 10 ms timeout lets the loop see stop_, so the destructor's join waits for at
            // most one more poll.
            if (::poll(&entry, 1, 10) <= 0) {
                continue;
            }
            std::uint8_t buffer[64];
            const ssize_t n = ::read(pty_.Master(), buffer, sizeof buffer);
            if (n > 0) {
                request.insert(request.end(), buffer, buffer + n);
            }
            // Bytes are gathered across reads, since a request may arrive split; 12 bytes give one
            // reply and 4 kept for the next.
            while (request.size() >= 8) {
                request.erase(request.begin(), request.begin() + 8);
                pty_.Send({0x01, 0x03, 0x02, 0x00, 0x04});
            }
        }
    }

    const PseudoTerminal& pty_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void WriteThenReadOverAPty(benchmark::State& state) {
    PseudoTerminal pty;
    auto port = Create<TSerialPortDriver>(nullptr);
    port->SetCOMPort(pty.Path());
    port->SetWriteReadDelay(0);
    port->SetActive(true);
    if (!port->Active()) {
        state.SkipWithError("the port did not open");
        return;
    }
    TEchoDevice device(pty);
    const BYTES request{0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC8};
    TIOPacket packet;
    std::int64_t failed = 0;
    for (auto _ : state) {
        port->ExecuteIOCommand(iocWriteRead, 8, request, 5, 0, 0, &packet, {}, {});
        failed += packet.ReadResult == iorOK ? 0 : 1;
    }
    state.counters["failed"] = static_cast<double>(failed);
    port->SetActive(false);
}
BENCHMARK(WriteThenReadOverAPty)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace korvinta

BENCHMARK_MAIN();
