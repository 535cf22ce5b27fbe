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
    for (const auto& [scheme, mode] : Schemes) {
        if (!text.starts_with(scheme)) {
            continue;
        }
        const THostPort address =
            HostPortArgument("--port " + text, text.substr(scheme.size()), DefaultTCPPort,
                             std::string(scheme) + "HOST:PORT");
        return TNetworkLink{address.Host, address.Port, mode};
    }
    return std::nullopt;
}

} // namespace korvinta
