#include "sim/Ser2netProcess.h"

#include "sim/LoopbackPort.h"

#include <csignal>
#include <thread>

namespace korvinta::test {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

unsigned Ser2netProcess::FreePort() {
    return FreeLoopbackPort();
}

bool Ser2netProcess::Start(const std::string& device, Mode mode, unsigned port,
                           std::chrono::milliseconds timeout) {
    port_ = port != 0 ? port : FreePort();
    const std::string accepter = std::string(mode == smRaw ? "tcp" : "telnet(rfc2217),tcp") +
                                 ",127.0.0.1," + std::to_string(port_);
    // No configuration file of the machine's, no lock or pid files, in the foreground; "local"
    // leaves the modem lines alone (a pseudo-terminal has none).
    if (!process_.Spawn({Binary, "-n", "-u", "-Y", "connection: &korvinta", "-Y",
                         "  accepter: " + accepter, "-Y",
                         "  connector: serialdev," + device + ",9600n81,local"},
                        "/dev/null")) {
        return false;
    }
    // A probe connection is taken and dropped; ser2net then serves the next one.
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (LoopbackAccepts(port_)) {
            return true;
        }
        if (process_.Wait(std::chrono::milliseconds(20))) {
            return false; // it ended: the configuration was refused
        }
    }
    return false;
}

void Ser2netProcess::Kill() {
    process_.Signal(SIGKILL);
    process_.Wait(std::chrono::milliseconds(10000));
}

} // namespace korvinta::test
