#pragma once

#include <string>

namespace korvinta {

// A listening TCP socket for the simulator's --listen, non-blocking (the server accepts). Port 0
// lets the system pick a free port, which Address() then names.
class TcpListener {
public:
    // `host` is a name or a numeric address (IPv6 without brackets). Raises std::runtime_error
    // with the system's reason when the address does not resolve or cannot be bound.
    TcpListener(const std::string& host, unsigned port);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    int Fd() const { return fd_; }
    // The bound address as HOST:PORT, IPv6 in brackets.
    const std::string& Address() const { return address_; }

private:
    int fd_ = -1;
    std::string address_;
};

} // namespace korvinta
