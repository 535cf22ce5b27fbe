/*
 * Parses an option's [HOST:]PORT text: it splits at the last colon, strips the brackets from an
 * IPv6 host, refuses a host that is empty or holds a colon, bracket, slash or space, and checks
 * the port as a whole number from 0 to 65535.
 */
#include "cli/ListenArgument.h"

#include "platform/CommandLine.h"

namespace korvinta {

TListenAddress ListenArgument(const std::string& option, const std::string& text) {
    constexpr std::int64_t HighestPort = 65535;
    TListenAddress address;
    std::string port = text;
    // The last colon, so "[::1]:9100" splits into "[::1]" and "9100", while an unbracketed
    // "::1:9100" leaves the host "::1" and is refused; with no colon the whole text is the port
    // and Host keeps TListenAddress's own value.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        std::string host = text.substr(0, colon);
        if (host.starts_with('[') && host.ends_with(']') && host.size() > 2) {
            host = host.substr(1, host.size() - 2);
        } else if (host.empty() || host.find_first_of(":[]/ ") != std::string::npos) {
            TCommandLine::Refuse(option +
                                 " expects [HOST:]PORT (an IPv6 address as [ADDRESS]), "
                                 "not '" +
                                 text + "'");
        }
        address.Host = host;
        port = text.substr(colon + 1);
    }
    address.Port =
        static_cast<std::uint16_t>(WholeNumberArgument(option + " PORT", port, 0, HighestPort));
    return address;
}

} // namespace korvinta
