#include "cli/NetworkPort.h"

#include "platform/CommandLine.h"

#include <array>
#include <string_view>
#include <utility>

namespace korvinta {

std::optional<TNetworkLink> ParseNetworkPort(const std::string& text) {
    static constexpr std::array<std::pair<std::string_view, TNetworkMode>, 3> Schemes{{
        {"tcp://", nmModbusTCP},
        {"rtu+tcp://", nmRTUOverTCP},
        {"rfc2217://", nmRFC2217},
    }};
    constexpr std::int64_t HighestPort = 65535;
    for (const auto& [scheme, mode] : Schemes) {
        if (!text.starts_with(scheme)) {
            continue;
        }
        const std::string rest = text.substr(scheme.size());
        TNetworkLink link;
        link.Mode = mode;
        std::string port;
        if (rest.starts_with('[')) {
            const std::size_t close = rest.find(']');
            if (close == std::string::npos || close == 1 ||
                (close + 1 < rest.size() && rest[close + 1] != ':')) {
                TCommandLine::Refuse("--port " + text + ": an IPv6 address is written [ADDRESS]");
            }
            link.Host = rest.substr(1, close - 1);
            port = close + 1 < rest.size() ? rest.substr(close + 2) : std::string();
        } else {
            const std::size_t colon = rest.find(':');
            if (colon != std::string::npos && rest.find(':', colon + 1) != std::string::npos) {
                TCommandLine::Refuse("--port " + text + ": an IPv6 address is written [ADDRESS]");
            }
            link.Host = rest.substr(0, colon);
            port = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
            if (colon != std::string::npos && port.empty()) {
                TCommandLine::Refuse("--port " + text + ": the port number is missing");
            }
        }
        if (link.Host.empty() || link.Host.find_first_of("/?#@ ") != std::string::npos) {
            TCommandLine::Refuse("--port " + text + ": expected " + std::string(scheme) +
                                 "HOST:PORT");
        }
        if (!port.empty()) {
            link.TCPPort = static_cast<std::uint16_t>(
                WholeNumberArgument("--port " + text + ": the port", port, 1, HighestPort));
        }
        return link;
    }
    return std::nullopt;
}

} // namespace korvinta
