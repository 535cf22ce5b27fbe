#include "sim/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <utility>

namespace korvinta::test {
namespace {

sockaddr_in Loopback(unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The ports below the kernel's own range (net.ipv4.ip_local_port_range), above the well-known
// and the usual registered servers' ones.
std::pair<unsigned, unsigned> PortsBelowKernelRange() {
    unsigned kernelLowest = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> kernelLowest;
    constexpr unsigned Lowest = 20000;
    return {Lowest, std::max(Lowest + 1000, kernelLowest) - 1};
}

} // namespace

bool LoopbackAccepts(unsigned port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return connected;
}

unsigned FreeLoopbackPort() {
    // Below the range the kernel hands out for "any port" and for outgoing connections, so a
    // server stopped and started again on its port (a gateway or a broker going away) never
    // finds it taken by another test's connection or listener meanwhile; chosen at random so
    // tests running side by side rarely try the same one.
    const auto [lowest, highest] = PortsBelowKernelRange();
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<unsigned> pick(lowest, highest);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned port = pick(random);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(port);
        const bool free =
            fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (free && !LoopbackAccepts(port)) {
            return port;
        }
    }
    return 0;
}

} // namespace korvinta::test
