#pragma once

#include "telemetry/ListenAddress.h"

#include <string>

namespace korvinta {

// An option's [HOST:]PORT: "9100" is 127.0.0.1:9100, "0.0.0.0:9100" every IPv4 address,
// "[::1]:9100" an IPv6 address; port 0 lets the system pick. Raises std::invalid_argument with a
// message for the user naming `option`.
TListenAddress ListenArgument(const std::string& option, const std::string& text);

} // namespace korvinta
