#pragma once

#include "app/NetworkLink.h"

#include <optional>
#include <string>

namespace korvinta {

// korvinta-poll's --port as a network link: "tcp://HOST:PORT" (Modbus TCP),
// "rtu+tcp://HOST:PORT" (RTU through a transparent gateway), "rfc2217://HOST:PORT"; an IPv6
// address in brackets ("tcp://[::1]:502"); without ":PORT" the port is 502. Nothing for a text
// with none of these schemes (a serial port's path). Raises std::invalid_argument with a message
// for the user when the scheme is there and the rest is not HOST[:PORT].
std::optional<TNetworkLink> ParseNetworkPort(const std::string& text);

} // namespace korvinta
