#pragma once

#include <cstdint>
#include <string>

namespace korvinta {

// A made TCP connection, or why there is none: an errno value with the system's text, or a
// resolver code (EAI_*, negative) with the resolver's text.
struct TTcpConnection {
    int Fd = -1;
    int Error = 0;
    std::string Message; // empty: the system's text of Error
};

// Resolves host (a name, an IPv4 or IPv6 address, the latter also in brackets) and connects to
// port, trying each address in turn, all within limitMs. The socket is non-blocking, without
// Nagle's delay, with keep-alive tuned so that a dead peer is found within 30 s. Something to
// read on cancelFd ends the attempt at once (ECANCELED). The resolver runs on a thread of its
// own, so a resolver that does not answer holds up nothing beyond the limit.
TTcpConnection TcpConnect(const std::string& host, std::uint16_t port, std::int32_t limitMs,
                          int cancelFd);

// The host as the resolver takes it: an IPv6 address without its brackets.
std::string BareHost(const std::string& host);

} // namespace korvinta
