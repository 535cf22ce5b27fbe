/*
 * Tests TCommandLine, which Next() steps through argument by argument. After each step, Option,
 * Value, Integer, NoValue and Switch read the current option, with a value taken after its "=" or
 * from the next argument. Refusals are std::invalid_argument carrying a message for the user that
 * names the option. HostPortArgument splits HOST[:PORT], with IPv6 addresses in brackets and a
 * given default port.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvinta {
namespace {

TEST(CommandLine, ReadsSeparateAndInlineValues) {
    // "--port" takes the next word as its value, so the following Next lands on "--period", not on
    // "/dev/ttyV0".
    TCommandLine line({"--port", "/dev/ttyV0", "--period=10", "--verbose", "--write", "10=25"});
    ASSERT_TRUE(line.Next());
    EXPECT_EQ(line.Option(), "--port");
    EXPECT_EQ(line.Value(), "/dev/ttyV0");
    EXPECT_EQ(line.Value(), "/dev/ttyV0"); // asking again does not consume more
    ASSERT_TRUE(line.Next());
    EXPECT_EQ(line.Option(), "--period");
    // Argument gives the whole word, while Option gives only the part before "=".
    EXPECT_EQ(line.Argument(), "--period=10");
    EXPECT_EQ(line.Integer(1, 100), 10);
    ASSERT_TRUE(line.Next());
    EXPECT_NO_THROW(line.NoValue());
    ASSERT_TRUE(line.Next());
    // "--write" takes the whole next word, so the "=" inside "10=25" splits nothing.
    EXPECT_EQ(line.Value(), "10=25"); // only an option's own "=" splits it
    EXPECT_FALSE(line.Next());
    // Once past the end, Next keeps returning false.
    EXPECT_FALSE(line.Next());
}

// Each case calls the accessor whose rule it breaks, and reaching ADD_FAILURE means nothing threw.
// Integer refuses an out-of-range "0", trailing junk "12x" and an empty inline value, and quotes
// the raw text.
TEST(CommandLine, RefusesWithMessagesForTheUser) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--port"}, "--port needs a value"},
        {{"--verbose=yes"}, "--verbose takes no value"},
        {{"--period", "0"}, "--period expects a whole number from 1 to 100, not '0'"},
        {{"--period", "12x"}, "--period expects a whole number from 1 to 100, not '12x'"},
        {{"--period="}, "--period expects a whole number from 1 to 100, not ''"},
    };
    for (const auto& c : cases) {
        TCommandLine line(c.arguments);
        ASSERT_TRUE(line.Next());
        try {
            if (line.Option() == "--verbose") {
                line.NoValue();
            } else if (line.Option() == "--port") {
                line.Value();
            } else {
                line.Integer(1, 100);
            }
            ADD_FAILURE() << "no error for " << c.arguments[0];
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// A settings file writes a switch as "--name=yes" or "--name=no".
TEST(CommandLine, SwitchesAreOnOrTurnedByAValue) {
    // A bare switch is on. Inline values turn it on with yes, true or 1 and off with no, false or
    // 0; the refused list shows only these lowercase words pass.
    const std::pair<std::string, bool> on[] = {
        {"--x", true},     {"--x=yes", true},    {"--x=true", true}, {"--x=1", true},
        {"--x=no", false}, {"--x=false", false}, {"--x=0", false},
    };
    for (const auto& [argument, expected] : on) {
        TCommandLine line({argument});
        ASSERT_TRUE(line.Next());
        EXPECT_EQ(line.Switch(), expected) << argument;
    }
    for (const char* argument : {"--x=", "--x=on", "--x=YES", "--x=2"}) {
        TCommandLine line({argument});
        ASSERT_TRUE(line.Next());
        EXPECT_THROW(line.Switch(), std::invalid_argument) << argument;
    }
    TCommandLine separate({"--x", "no"}); // a separate word is the next argument, not a value
    ASSERT_TRUE(separate.Next());
    EXPECT_TRUE(separate.Switch());
}

TEST(CommandLine, HostAndPort) {
    struct Case {
        std::string text;
        std::string host;
        std::uint16_t port;
    };
    // 7 is the default port, used when the text gives none.
    const Case cases[] = {
        {"h", "h", 7},       {"h:1", "h", 1},         {"10.1.2.3:65535", "10.1.2.3", 65535},
        {"[::1]", "::1", 7}, {"[::1]:80", "::1", 80},
    };
    for (const Case& c : cases) {
        const THostPort address = HostPortArgument("--x", c.text, 7, "HOST[:PORT]");
        EXPECT_EQ(address.Host, c.host) << c.text;
        EXPECT_EQ(address.Port, c.port) << c.text;
    }
    // A port missing after ":" and a port of 0 get different messages. An unbracketed IPv6 address
    // is refused rather than split at a colon, as are empty brackets and text after "]" that lacks
    // ":".
    const std::pair<const char*, const char*> refused[] = {
        {"", "--x: expected HOST[:PORT]"},
        {":80", "--x: expected HOST[:PORT]"},
        {"h:", "--x: the port number is missing"},
        {"[::1]:", "--x: the port number is missing"},
        {"::1", "--x: an IPv6 address is written [ADDRESS]"},
        {"[::1]80", "--x: an IPv6 address is written [ADDRESS]"},
        {"[]", "--x: an IPv6 address is written [ADDRESS]"},
        {"a b", "--x: expected HOST[:PORT]"},
        {"h:0", "--x: the port expects a whole number from 1 to 65535, not '0'"},
    };
    for (const auto& [text, message] : refused) {
        try {
            HostPortArgument("--x", text, 7, "HOST[:PORT]");
            ADD_FAILURE() << "no error for " << text;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

} // namespace
} // namespace korvinta
