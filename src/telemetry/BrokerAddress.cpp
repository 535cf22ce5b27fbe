/*
 * Turns a --mqtt argument into a host, a port and a TLS flag, and turns them back into a URL.
 * Parse reads the scheme first, because the scheme decides which default port the host-and-port
 * reader is given.
 */
#include "telemetry/BrokerAddress.h"

#include "app/NetworkLink.h"
#include "platform/CommandLine.h"

namespace korvinta {

std::string TBrokerAddress::Url() const {
    return (Tls ? "mqtts://" : "mqtt://") + NetworkLinkName(Host, Port);
}

TBrokerAddress TBrokerAddress::Parse(const std::string& url) {
    constexpr std::uint16_t PlainPort = 1883;
    constexpr std::uint16_t TlsPort = 8883;
    const bool tls = url.starts_with("mqtts://");
    if (!tls && !url.starts_with("mqtt://")) {
        TCommandLine::Refuse("--mqtt " + url +
                             ": expected mqtt://HOST[:PORT] or mqtts://HOST[:PORT]");
    }
    const std::string scheme = tls ? "mqtts://" : "mqtt://";
    const THostPort address = HostPortArgument("--mqtt " + url, url.substr(scheme.size()),
                                               tls ? TlsPort : PlainPort, scheme + "HOST[:PORT]");
    return {address.Host, address.Port, tls};
}

} // namespace korvinta
