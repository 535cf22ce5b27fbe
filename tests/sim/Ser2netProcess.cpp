#include "sim/Ser2netProcess.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace korvinta::test {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool Accepts(unsigned port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return connected;
}

} // namespace

unsigned Ser2netProcess::FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    unsigned port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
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
        if (Accepts(port_)) {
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
