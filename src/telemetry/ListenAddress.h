#pragma once

#include <cstdint>
#include <string>

namespace korvinta {

// Where a server of ours listens. Loopback unless a host is named: nothing of ours is reachable
// from the network by default.
struct TListenAddress {
    std::string Host = "127.0.0.1"; // a name, an IPv4 or an IPv6 address (without brackets)
    std::uint16_t Port = 0;         // 0: the system picks a free one

    bool operator==(const TListenAddress&) const = default;
};

// "127.0.0.1:9100", "[::1]:9100".
std::string ListenAddressText(const TListenAddress& address);

} // namespace korvinta
