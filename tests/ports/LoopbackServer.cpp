/*
 * Implements the loopback test server and its socket helpers. The constructor binds and listens,
 * makes an eventfd used only to wake the serving thread, and reads back the port the kernel chose.
 * It then starts Serve, which polls the listener and the eventfd, accepts one connection, hands it
 * to the handler and closes it. Stop and Serve share the current connection and a stopping flag
 * under a mutex. So Stop can shut down a connection being served, and Serve never hands over one
 * accepted after Stop began.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace korvinta {
namespace {

// A bound socket on address:port (port 0: the kernel picks one), listening when listen is set.
int BoundSocket(const std::string& address, std::uint16_t port, bool listen) {
    // Any colon marks an IPv6 literal such as "::1"; any other text is parsed as IPv4.
    const bool ipv6 = address.find(':') != std::string::npos;
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        ::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
        length = sizeof *in4;
    }
    // errno is copied into reason before close, which could overwrite it.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        (listen && ::listen(fd, 4) != 0)) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("loopback server: " + reason);
    }
    return fd;
}

std::uint16_t BoundPort(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    // sin_port and sin6_port are in network byte order, hence ntohs.
    return ntohs(storage.ss_family == AF_INET6
                     ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

} // namespace

TLoopbackServer::TLoopbackServer(THandler handler, const std::string& address, std::uint16_t port)
    : handler_(std::move(handler)), listener_(BoundSocket(address, port, true)),
      stopFd_(::eventfd(0, EFD_CLOEXEC)), port_(BoundPort(listener_)) {
    // The thread starts last, once every member Serve reads has been set.
    thread_ = std::thread([this] { Serve(); });
}

TLoopbackServer::~TLoopbackServer() {
    Stop();
    ::close(stopFd_);
}

void TLoopbackServer::Stop() {
    // A second Stop, such as the destructor's after an explicit Stop, finds the thread already
    // joined and returns.
    if (!thread_.joinable()) {
        return;
    }
    {
        // Under the lock, so a connection accepted meanwhile is never handed to the handler.
        std::lock_guard lock(connectionLock_);
        stopping_ = true;
        if (connection_ >= 0) {
            ::shutdown(connection_, SHUT_RDWR);
        }
    }
    // Writing to the eventfd makes it readable, which wakes the poll in Serve. The join comes
    // before closing the listener, so Serve never polls a closed descriptor.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    thread_.join();
    ::close(listener_);
}

void TLoopbackServer::Serve() {
    for (;;) {
        pollfd entries[2] = {{listener_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        // Waits without a time limit; a poll error or a readable eventfd ends serving, even when a
        // connection is pending as well.
        if (::poll(entries, 2, -1) < 0 || (entries[1].revents & POLLIN) != 0) {
            return;
        }
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        ++accepted_;
        {
            std::lock_guard lock(connectionLock_);
            // Stop may have set the flag after this accept, so the new connection is closed
            // instead of served.
            if (stopping_) {
                ::close(fd);
                return;
            }
            connection_ = fd;
        }
        handler_(fd);
        {
            std::lock_guard lock(connectionLock_);
            connection_ = -1;
        }
        ::close(fd);
    }
}

bool ReceiveAll(int fd, std::uint8_t* buffer, std::size_t count) {
    std::size_t received = 0;
    while (received < count) {
        const ssize_t n = ::recv(fd, buffer + received, count - received, 0);
        if (n <= 0) {
            return false;
        }
        received += static_cast<std::size_t>(n);
    }
    return true;
}

bool SendAll(int fd, const std::uint8_t* data, std::size_t count) {
    // A single send call, so a partial send counts as failure; MSG_NOSIGNAL keeps a closed peer
    // from raising SIGPIPE.
    return ::send(fd, data, count, MSG_NOSIGNAL) == static_cast<ssize_t>(count);
}

std::uint16_t RefusedPort() {
    // The socket is bound but never listens, and it is closed before returning, so connecting to
    // this port is expected to be refused.
    const int fd = BoundSocket("127.0.0.1", 0, false);
    const std::uint16_t port = BoundPort(fd);
    ::close(fd);
    return port;
}

} // namespace korvinta
