/*
 * These tests cover PollOptions::Parse, which turns an argument list into a PollOptions record.
 * Every setting has a default, and each option takes both the "--name value" and "--name=value"
 * spellings. Range checks throw std::invalid_argument with a message naming the option. Network
 * port URLs are split into host, TCP port and protocol, and metrics listen addresses and site
 * names are checked. The tests also cover the MQTT and store options. --port is required unless
 * help is asked for, and --metrics and --mqtt each need --site to label what they publish.
 */
#include "cli/PollOptions.h"
#include "telemetry/SiteName.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvinta {
namespace {

TEST(PollOptions, DefaultsAreTheProgramsSettings) {
    // Only --port is given, so every other field shows its default.
    const PollOptions options = PollOptions::Parse({"--port", "/dev/ttyUSB0"});
    EXPECT_EQ(options.Port, "/dev/ttyUSB0");
    EXPECT_EQ(options.BaudRate, br9600);
    EXPECT_EQ(options.DataBits, db8);
    EXPECT_EQ(options.StopBits, sb1);
    EXPECT_EQ(options.Address, 1u);
    // Mode 0 is the default; "--mode=ascii" gives 1 in the next test.
    EXPECT_EQ(options.CommunicationMode, 0);
    EXPECT_EQ(options.ReadFunction, 3u);
    EXPECT_EQ(options.Period, 20);
    // Zero cycles appears only as the default, because an explicit "--cycles 0" is refused in
    // UsageErrors.
    EXPECT_EQ(options.Cycles, 0u);
    EXPECT_EQ(options.WriteReadDelay, 200);
    // 1023 is also the highest alarm mode accepted; 1024 is refused in UsageErrors.
    EXPECT_EQ(options.AlarmMode, 1023);
    EXPECT_TRUE(options.Writes.empty());
    EXPECT_EQ(options.Site, "");
    EXPECT_FALSE(options.Metrics.has_value());
    EXPECT_FALSE(options.Help);
}

// The spellings alternate, and --write is repeated: each occurrence adds one RegisterWrite rather
// than replacing the last.
TEST(PollOptions, EveryOptionInBothSpellings) {
    const PollOptions options = PollOptions::Parse({"--port=/tmp/ttyV0",
                                                    "--baud",
                                                    "38400",
                                                    "--data-bits=7",
                                                    "--stop-bits",
                                                    "2",
                                                    "--address",
                                                    "247",
                                                    "--mode=ascii",
                                                    "--read-function",
                                                    "4",
                                                    "--period",
                                                    "600",
                                                    "--cycles=5",
                                                    "--write-read-delay",
                                                    "0",
                                                    "--alarm-mode",
                                                    "512",
                                                    "--write",
                                                    "10=30",
                                                    "--write=14=-20"});
    EXPECT_EQ(options.Port, "/tmp/ttyV0");
    EXPECT_EQ(options.BaudRate, br38400);
    EXPECT_EQ(options.DataBits, db7);
    EXPECT_EQ(options.StopBits, sb2);
    EXPECT_EQ(options.Address, 247u);
    EXPECT_EQ(options.CommunicationMode, 1);
    EXPECT_EQ(options.ReadFunction, 4u);
    EXPECT_EQ(options.Period, 600);
    EXPECT_EQ(options.Cycles, 5u);
    EXPECT_EQ(options.WriteReadDelay, 0);
    EXPECT_EQ(options.AlarmMode, 512);
    // Writes keep command-line order, and a value may be negative, as with 14=-20.
    EXPECT_EQ(options.Writes, (std::vector<RegisterWrite>{{10, 30}, {14, -20}}));
}

TEST(PollOptions, EverySpeedOfTheLine) {
    // Only these listed rates map to TSerialBaudRate values; a nearby number such as 9601 is
    // refused.
    const std::pair<const char*, TSerialBaudRate> speeds[] = {
        {"110", br110},     {"300", br300},     {"600", br600},      {"1200", br1200},
        {"2400", br2400},   {"4800", br4800},   {"9600", br9600},    {"19200", br19200},
        {"38400", br38400}, {"57600", br57600}, {"115200", br115200}};
    for (const auto& [text, rate] : speeds) {
        EXPECT_EQ(PollOptions::Parse({"--port", "p", "--baud", text}).BaudRate, rate) << text;
    }
}

// Help is accepted without --port in both the long and the short spelling. "--help=yes" is refused
// below, since help takes no value.
TEST(PollOptions, HelpNeedsNoPort) {
    EXPECT_TRUE(PollOptions::Parse({"--help"}).Help);
    EXPECT_TRUE(PollOptions::Parse({"-h"}).Help);
}

TEST(PollOptions, UsageErrors) {
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"--baud", "9600"},
        {"--port"},
        {"--port", ""},
        {"--port", "p", "--speed", "1"},
        {"--port", "p", "extra"},
        {"--port", "p", "--baud", "9601"},
        {"--port", "p", "--data-bits", "9"},
        {"--port", "p", "--data-bits", "4"},
        {"--port", "p", "--stop-bits", "0"},
        {"--port", "p", "--address", "0"},
        {"--port", "p", "--address", "248"},
        {"--port", "p", "--mode", "tcp"},
        {"--port", "p", "--read-function", "5"},
        {"--port", "p", "--period", "0"},
        {"--port", "p", "--period", "2147483648"},
        {"--port", "p", "--cycles", "0"},
        {"--port", "p", "--cycles", "-1"},
        {"--port", "p", "--write-read-delay", "-1"},
        {"--port", "p", "--alarm-mode", "1024"},
        {"--port", "p", "--period", "12s"},
        {"--port", "p", "--period", " 12"},
        {"--port", "p", "--write", "10"},
        {"--port", "p", "--write", "=5"},
        {"--port", "p", "--write", "10="},
        {"--port", "p", "--write", "65536=1"},
        {"--port", "p", "--write", "10=65536"},
        {"--port", "p", "--write", "10=-32769"},
        {"--port", "p", "--help=yes"},
        {"--port", "tcp://"},
        {"--port", "tcp://:502"},
        {"--port", "tcp://host:"},
        {"--port", "tcp://host:0"},
        {"--port", "tcp://host:65536"},
        {"--port", "tcp://host:5x"},
        {"--port", "tcp://::1:502"},
        {"--port", "tcp://[::1]502"},
        {"--port", "tcp://[]:502"},
        {"--port", "rtu+tcp://host/path:502"},
        {"--port", "rfc2217://user@host:502"},
        {"--port", "p", "--metrics", "9100"}, // with no --site to label the series
        {"--port", "p", "--site", "s", "--metrics", ""},
        {"--port", "p", "--site", "s", "--metrics", "65536"},
        {"--port", "p", "--site", "s", "--metrics", "-1"},
        {"--port", "p", "--site", "s", "--metrics", "host:"},
        {"--port", "p", "--site", "s", "--metrics", ":9100"},
        {"--port", "p", "--site", "s", "--metrics", "::1:9100"},
        {"--port", "p", "--site", "s", "--metrics", "[::1]"},
        {"--port", "p", "--site", "s", "--metrics", "[]:9100"},
        {"--port", "p", "--site", "s", "--metrics", "host/x:9100"},
        {"--port", "p", "--site", "s", "--metrics", "http://host:9100"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        // The arguments, joined by spaces, name the failing case in the test output.
        std::string line;
        for (const std::string& argument : arguments) {
            line += argument + ' ';
        }
        EXPECT_THROW(PollOptions::Parse(arguments), std::invalid_argument) << line;
    }
}

TEST(PollOptions, NetworkPortsNameTheLinkAndTheProtocol) {
    struct Case {
        std::string port;
        std::optional<TNetworkLink> link;
    };
    // A port with no known scheme is a serial device, even "tcp.sock". With no ":port" the TCP
    // port is 502 for every scheme, rfc2217 included. Bracketed IPv6 hosts lose their brackets.
    const Case cases[] = {
        {"/dev/ttyUSB0", std::nullopt},
        {"tcp.sock", std::nullopt},
        {"tcp://10.0.0.7:502", TNetworkLink{"10.0.0.7", 502, nmModbusTCP}},
        {"tcp://gw.example", TNetworkLink{"gw.example", 502, nmModbusTCP}},
        {"rtu+tcp://gw.example:4001", TNetworkLink{"gw.example", 4001, nmRTUOverTCP}},
        {"rfc2217://gw:2217", TNetworkLink{"gw", 2217, nmRFC2217}},
        {"tcp://[::1]:1502", TNetworkLink{"::1", 1502, nmModbusTCP}},
        {"rfc2217://[fe80::1]", TNetworkLink{"fe80::1", 502, nmRFC2217}},
        {"tcp://host:65535", TNetworkLink{"host", 65535, nmModbusTCP}},
    };
    for (const Case& c : cases) {
        const PollOptions options = PollOptions::Parse({"--port", c.port});
        EXPECT_EQ(options.Port, c.port);
        // ASSERT ends the test here, before Network is dereferenced when its presence is wrong.
        ASSERT_EQ(options.Network.has_value(), c.link.has_value()) << c.port;
        if (c.link) {
            EXPECT_EQ(options.Network->Host, c.link->Host) << c.port;
            EXPECT_EQ(options.Network->TCPPort, c.link->TCPPort) << c.port;
            EXPECT_EQ(options.Network->Mode, c.link->Mode) << c.port;
        }
    }
}

// A site name goes into MQTT topics and metric labels as it stands.
TEST(PollOptions, SiteNames) {
    // A name of exactly MaxSiteNameLength characters is accepted; "longest + a", one character
    // more, is refused.
    const std::string longest(MaxSiteNameLength, 'a');
    // "..." is valid: of the all-dot names the message excludes only "." and "..".
    for (const std::string& valid : {std::string("a"), std::string("Site-01_north.B"),
                                     std::string("0"), std::string("..."), longest}) {
        EXPECT_EQ(PollOptions::Parse({"--port", "p", "--site", valid}).Site, valid);
    }
    const std::string refused[] = {
        "",        "a/b",  "a#",   "+",   "a b", " a", "a\tb", longest + "a",
        "склад-3", "a\"b", "a{b}", "a:b", "a=b", "*",  "a\nb", "${X}",
    };
    for (const std::string& name : refused) {
        // IsSiteName and Parse must agree on each name. Parse's message quotes the refused name
        // exactly as given, control characters and non-ASCII letters included.
        EXPECT_FALSE(IsSiteName(name)) << name;
        try {
            PollOptions::Parse({"--port", "p", "--site", name});
            ADD_FAILURE() << name;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(),
                      "--site takes 1 to 64 letters, digits, '-', '_' or '.' (not . or ..), not '" +
                          name + "'");
        }
    }
}

TEST(PollOptions, MetricsListenOnLoopbackUnlessAHostIsGiven) {
    struct Case {
        std::string text;
        TListenAddress address;
    };
    const Case cases[] = {
        {"9100", {"127.0.0.1", 9100}},       {"0", {"127.0.0.1", 0}},
        {"0.0.0.0:9100", {"0.0.0.0", 9100}}, {"localhost:65535", {"localhost", 65535}},
        {"[::1]:9100", {"::1", 9100}},       {"[::]:1", {"::", 1}},
    };
    for (const Case& c : cases) {
        const PollOptions options =
            PollOptions::Parse({"--port", "p", "--site", "s", "--metrics", c.text});
        ASSERT_TRUE(options.Metrics.has_value()) << c.text;
        EXPECT_EQ(*options.Metrics, c.address) << c.text;
    }
}

TEST(PollOptions, DispatchOptions) {
    // Without dispatch options there is no MQTT, discovery or MQTT writes, and the outbox keeps 7
    // days.
    const PollOptions plain = PollOptions::Parse({"--port", "p"});
    EXPECT_FALSE(plain.Mqtt.has_value());
    EXPECT_TRUE(plain.Site.empty());
    EXPECT_FALSE(plain.HaDiscovery);
    EXPECT_FALSE(plain.MqttWrites);
    EXPECT_EQ(plain.OutboxDays, 7);

    const PollOptions options =
        PollOptions::Parse({"--port", "p", "--site", "north-1.a_b", "--store", "/var/lib/s.sqlite3",
                            "--mqtt", "mqtts://broker", "--mqtt-ca", "/etc/ca.pem", "--mqtt-user",
                            "poller", "--mqtt-password-file", "/etc/pw", "--ha-discovery",
                            "--mqtt-writes=yes", "--outbox-days", "30"});
    EXPECT_EQ(options.Site, "north-1.a_b");
    EXPECT_EQ(options.Store, "/var/lib/s.sqlite3");
    ASSERT_TRUE(options.Mqtt.has_value());
    // Url() adds 8883 when an mqtts broker gives no port.
    EXPECT_EQ(options.Mqtt->Url(), "mqtts://broker:8883");
    EXPECT_EQ(options.MqttCa, "/etc/ca.pem");
    EXPECT_EQ(options.MqttUser, "poller");
    EXPECT_EQ(options.MqttPasswordFile, "/etc/pw");
    EXPECT_TRUE(options.HaDiscovery);
    EXPECT_TRUE(options.MqttWrites);
    EXPECT_EQ(options.OutboxDays, 30);
    // A later "no" (the command line after a settings file) turns a switch off.
    EXPECT_FALSE(
        PollOptions::Parse({"--port", "p", "--mqtt-writes", "--mqtt-writes=no"}).MqttWrites);
}

// Names that would change what a topic or a label means, and brokers without a host.
TEST(PollOptions, DispatchUsageErrors) {
    // Site names with topic wildcards, separators, spaces, too many characters, none at all, or
    // ".." are refused. Brokers without a scheme or host are refused, as is a zero outbox.
    const std::vector<std::vector<std::string>> refused = {
        {"--port", "p", "--site", "a/b"},
        {"--port", "p", "--site", "a#"},
        {"--port", "p", "--site", "a+b"},
        {"--port", "p", "--site", "two words"},
        {"--port", "p", "--site", std::string(65, 's')},
        {"--port", "p", "--site", ""},
        {"--port", "p", "--site", ".."},
        {"--port", "p", "--site", "s", "--mqtt", "mqtt://"},
        {"--port", "p", "--site", "s", "--mqtt", "mqtt://:1883"},
        {"--port", "p", "--site", "s", "--mqtt", "broker:1883"},
        {"--port", "p", "--mqtt", "mqtt://broker"}, // no site to name the topics
        {"--port", "p", "--site", "s", "--mqtt", "mqtt://b", "--mqtt-password-file", "/pw"},
        {"--port", "p", "--store", ""},
        {"--port", "p", "--ha-discovery=maybe"},
        {"--port", "p", "--outbox-days", "0"},
        {"--port", "p", "--mqtt-password", "secret"}, // never on the command line
    };
    for (const std::vector<std::string>& arguments : refused) {
        EXPECT_THROW(PollOptions::Parse(arguments), std::invalid_argument) << arguments[3];
    }
}

TEST(PollOptions, MessagesSayWhatIsWrong) {
    try {
        PollOptions::Parse({"--port", "p", "--period", "abc"});
        FAIL();
    } catch (const std::invalid_argument& error) {
        // The message names the option, its accepted range and the refused text in quotes, so a
        // user sees all three at once.
        EXPECT_STREQ(error.what(),
                     "--period expects a whole number from 1 to 2147483647, not 'abc'");
    }
    try {
        PollOptions::Parse({});
        FAIL();
    } catch (const std::invalid_argument& error) {
        // With no arguments at all, the missing port is reported first.
        EXPECT_STREQ(error.what(), "--port is required");
    }
}

} // namespace
} // namespace korvinta
