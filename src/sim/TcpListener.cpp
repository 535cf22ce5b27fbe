/*
 * Opens a listening TCP socket: it resolves the host and port, tries each resolved address until
 * one binds and listens, and records the address actually bound as text. The descriptor is
 * non-blocking and closed on exec, and the destructor closes it.
 */
#include "sim/TcpListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace korvinta {

namespace {

constexpr int Backlog = 16;

std::string AddressText(const sockaddr_storage& address) {
    char host[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6.sin6_port));
    }
    const auto& in4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &in4.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(in4.sin_port));
}

} // namespace

TcpListener::TcpListener(const std::string& host, unsigned port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is the decimal port text, so AI_NUMERICSERV skips any service-name lookup.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int lookup = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (lookup != 0) {
        throw std::runtime_error("cannot resolve '" + host + "': " + ::gai_strerror(lookup));
    }
    // Frees the resolved list on every exit, including the throw below.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
    // Holds the failure of the last address tried, so the final error names the most recent
    // reason.
    std::string reason = "no address";
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        const int fd =
            ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            reason = std::strerror(errno);
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, entry->ai_addr, entry->ai_addrlen) != 0 || ::listen(fd, Backlog) != 0) {
            reason = std::strerror(errno);
            ::close(fd);
            continue;
        }
        // With port 0 the system picks the port, so the bound address is read back rather than
        // built from the arguments.
        sockaddr_storage bound{};
        socklen_t size = sizeof bound;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
        fd_ = fd;
        address_ = AddressText(bound);
        return;
    }
    throw std::runtime_error("cannot listen on " + host + ":" + service + ": " + reason);
}

TcpListener::~TcpListener() {
    ::close(fd_);
}

} // namespace korvinta
