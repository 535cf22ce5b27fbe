/*
 * Builds a network link's display name and turns numbers, stored or typed, into a mode or a TCP
 * port.
 */
#include "app/NetworkLink.h"

namespace korvinta {

std::string NetworkLinkName(const std::string& host, std::uint16_t port) {
    // A colon marks an IPv6 address, which gets brackets unless it already starts with '[': "::1"
    // and 502 give "[::1]:502".
    const bool bareIpv6 = host.find(':') != std::string::npos && !host.starts_with('[');
    return (bareIpv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

TNetworkMode NetworkModeOf(std::int64_t number) {
    switch (number) {
    case nmRTUOverTCP:
        return nmRTUOverTCP;
    case nmRFC2217:
        return nmRFC2217;
    default:
        return nmModbusTCP;
    }
}

std::optional<std::uint16_t> TCPPortOf(std::int64_t number) {
    constexpr std::int64_t Highest = 65535;
    if (number < 1 || number > Highest) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(number);
}

} // namespace korvinta
