#pragma once

#include <cstdint>
#include <string>

namespace korvinta {

// Where the MQTT broker is: mqtt://HOST[:1883] or, over TLS, mqtts://HOST[:8883].
struct TBrokerAddress {
    std::string Host;
    std::uint16_t Port = 1883;
    bool Tls = false;

    // "mqtt://host:1883", an IPv6 address in brackets: for the poller's messages.
    std::string Url() const;

    // Raises std::invalid_argument with a message for the user.
    static TBrokerAddress Parse(const std::string& url);
};

} // namespace korvinta
