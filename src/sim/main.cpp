// korvinta-sim: the controller on a pseudo-terminal or over TCP, for trying and testing without
// hardware.

#include "sim/AsciiFrameSplitter.h"
#include "sim/MbapFrameSplitter.h"
#include "sim/ModbusSlave.h"
#include "sim/PtyLink.h"
#include "sim/RtuFrameSplitter.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"
#include "sim/TcpListener.h"
#include "sim/WestSlave.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

using namespace korvinta;

namespace {

// Status 1 is for a runtime failure and 2 for bad arguments or a refused --set; 0 comes from help
// or from the server.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// The stop signals are taken through a descriptor, so the loop sees them between two steps and
// the link is always removed. They are blocked before the link exists.
int StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // The signals must be blocked so they wait for the descriptor instead of taking their default
    // action and ending the process.
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
        throw std::runtime_error("cannot block the stop signals");
    }
    // Non-blocking, so the loop's read of a signal never stalls.
    const int fd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) {
        throw std::runtime_error("cannot watch the stop signals");
    }
    return fd;
}

// A descriptor 0 to 2 that was closed would be taken by the pseudo-terminal and mistaken for a
// standard stream; /dev/null stands in for it.
bool KeepStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // open returns the lowest free descriptor, and the lower ones are already open by then, so
        // a closed descriptor is refilled with /dev/null in its own slot; any other result fails.
        if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDWR) != fd) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!KeepStandardStreams()) {
        return ExitFailure;
    }
    SimOptions options;
    try {
        options = SimOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "korvinta-sim: %s\n%s", error.what(), SimOptions::Usage());
        return ExitUsage;
    }
    if (options.help) {
        std::fputs(SimOptions::Usage(), stdout);
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN); // a closed stdout must not end the simulator

    SimServer::SplitterMaker makeSplitter;
    std::unique_ptr<SlaveDevice> device;
    // ASCII mode serves the West protocol. Otherwise Modbus is served: only a TCP listener with
    // TCP framing uses MBAP frames, and every other case, the pseudo-terminal included, splits RTU
    // frames.
    if (options.mode == SimOptions::smAscii) {
        makeSplitter = [] { return std::make_unique<AsciiFrameSplitter>(); };
        device = std::make_unique<WestSlave>(options.address);
    } else {
        if (options.listen && options.framing == SimOptions::sfTcp) {
            makeSplitter = [] { return std::make_unique<MbapFrameSplitter>(); };
        } else {
            makeSplitter = [] { return std::make_unique<RtuFrameSplitter>(); };
        }
        device = std::make_unique<ModbusSlave>(options.address, options.conditioners);
    }
    // The --set values are applied before any link exists, and the first refusal ends the run with
    // the usage status.
    for (const auto& [item, value] : options.settings) {
        const std::string refusal = device->Set(item, value);
        if (!refusal.empty()) {
            std::fprintf(stderr, "korvinta-sim: --set %s=%s: %s\n", item.c_str(), value.c_str(),
                         refusal.c_str());
            return ExitUsage;
        }
    }

    try {
        const int stop = StopSignals();
        std::unique_ptr<PtyLink> pty;
        std::unique_ptr<TcpListener> listener;
        std::string ready;
        if (options.listen) {
            listener = std::make_unique<TcpListener>(options.listen->host, options.listen->port);
            ready = "ready listen " + listener->Address() + "\n";
        } else {
            // Without --link the path comes from DefaultLinkPath, given /dev and XDG_RUNTIME_DIR,
            // which getenv yields as null when unset.
            pty = std::make_unique<PtyLink>(
                options.link.empty() ? DefaultLinkPath("/dev", std::getenv("XDG_RUNTIME_DIR"))
                                     : options.link);
            ready = "ready " + pty->PtsPath() + " " + pty->LinkPath() + "\n";
        }
        // The ready line goes out in a single write before serving starts; a short or failed write
        // counts as a failure.
        if (::write(STDOUT_FILENO, ready.data(), ready.size()) !=
            static_cast<ssize_t>(ready.size())) {
            throw std::runtime_error("cannot write to the standard output");
        }
        // Declared after pty and listener, so it is destroyed before them while their descriptors
        // are still open; the unused endpoint is -1.
        SimServer server(options, makeSplitter, *device,
                         {pty ? pty->MasterFd() : -1, listener ? listener->Fd() : -1, STDIN_FILENO,
                          STDOUT_FILENO, STDERR_FILENO, stop});
        const int status = server.Run();
        ::close(stop);
        return status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korvinta-sim: %s\n", error.what());
        return ExitFailure;
    }
}
