/*
 * Checks TBrokerAddress::Parse on broker URLs: the host, the port with the scheme's default, the
 * TLS flag, and the URL shown back.
 */
#include "telemetry/BrokerAddress.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvinta {
namespace {

TEST(BrokerAddress, SchemeHostAndPortWithTheSchemesDefault) {
    struct Case {
        std::string url;
        std::string host;
        std::uint16_t port;
        bool tls;
        std::string shown;
    };
    // Without a port, mqtt gets 1883 and mqtts gets 8883. IPv6 hosts are written in brackets and
    // stored without them, and Url() always spells out the port.
    const Case cases[] = {
        {"mqtt://broker", "broker", 1883, false, "mqtt://broker:1883"},
        {"mqtts://broker", "broker", 8883, true, "mqtts://broker:8883"},
        {"mqtt://10.0.0.5:11883", "10.0.0.5", 11883, false, "mqtt://10.0.0.5:11883"},
        {"mqtts://[::1]:9883", "::1", 9883, true, "mqtts://[::1]:9883"},
        {"mqtt://[fe80::1]", "fe80::1", 1883, false, "mqtt://[fe80::1]:1883"},
    };
    for (const Case& c : cases) {
        const TBrokerAddress address = TBrokerAddress::Parse(c.url);
        EXPECT_EQ(address.Host, c.host) << c.url;
        EXPECT_EQ(address.Port, c.port) << c.url;
        EXPECT_EQ(address.Tls, c.tls) << c.url;
        EXPECT_EQ(address.Url(), c.shown) << c.url;
    }
}

TEST(BrokerAddress, WithoutAHostOrWithAnythingElseItIsAUsageError) {
    // Rejected inputs include a missing host, any scheme except lower-case mqtt or mqtts, an
    // empty, zero or too-large port, user info, a path, and IPv6 without closed brackets.
    for (const char* url :
         {"mqtt://", "mqtts://", "mqtt://:1883", "broker:1883", "tcp://broker", "http://broker",
          "mqtt://broker:", "mqtt://broker:0", "mqtt://broker:65536", "mqtt://user@broker",
          "mqtt://broker/path", "mqtt://::1", "mqtt://[::1", "mqtt://[]:1883", "MQTT://broker"}) {
        EXPECT_THROW(TBrokerAddress::Parse(url), std::invalid_argument) << url;
    }
}

TEST(BrokerAddress, TheMessageNamesTheOptionAndTheForm) {
    try {
        TBrokerAddress::Parse("mqtt://:1883");
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "--mqtt mqtt://:1883: expected mqtt://HOST[:PORT]");
    }
}

} // namespace
} // namespace korvinta
