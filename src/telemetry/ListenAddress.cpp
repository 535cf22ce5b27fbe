/*
 * Writes a listen address as host:port, putting a host that contains a colon in brackets as IPv6.
 */
#include "telemetry/ListenAddress.h"

namespace korvinta {

std::string ListenAddressText(const TListenAddress& address) {
    const bool ipv6 = address.Host.find(':') != std::string::npos;
    return (ipv6 ? "[" + address.Host + "]" : address.Host) + ":" + std::to_string(address.Port);
}

} // namespace korvinta
