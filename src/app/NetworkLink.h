#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvinta {

// How the controller is reached over TCP/IP: Modbus TCP, RTU frames through a transparent
// serial-to-Ethernet gateway, or a gateway that takes the line's settings by RFC 2217. The
// numbers are what the settings file stores.
enum TNetworkMode : std::uint8_t { nmModbusTCP = 0, nmRTUOverTCP = 1, nmRFC2217 = 2 };

constexpr std::uint16_t DefaultTCPPort = 502;

struct TNetworkLink {
    std::string Host; // a name, an IPv4 address, or an IPv6 address with or without brackets
    std::uint16_t TCPPort = DefaultTCPPort;
    TNetworkMode Mode = nmModbusTCP;
};

// The link's name in texts: "host:port", an IPv6 address in brackets.
std::string NetworkLinkName(const std::string& host, std::uint16_t port);
// The stored number of a mode; anything unknown is Modbus TCP.
TNetworkMode NetworkModeOf(std::int64_t number);
// A port number as typed or stored: 1..65535, else nothing.
std::optional<std::uint16_t> TCPPortOf(std::int64_t number);

} // namespace korvinta
