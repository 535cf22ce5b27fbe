#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvinta {
namespace {

TEST(CommandLine, ReadsSeparateAndInlineValues) {
    TCommandLine line({"--port", "/dev/ttyV0", "--period=10", "--verbose", "--write", "10=25"});
    ASSERT_TRUE(line.Next());
    EXPECT_EQ(line.Option(), "--port");
    EXPECT_EQ(line.Value(), "/dev/ttyV0");
    EXPECT_EQ(line.Value(), "/dev/ttyV0"); // asking again does not consume more
    ASSERT_TRUE(line.Next());
    EXPECT_EQ(line.Option(), "--period");
    EXPECT_EQ(line.Argument(), "--period=10");
    EXPECT_EQ(line.Integer(1, 100), 10);
    ASSERT_TRUE(line.Next());
    EXPECT_NO_THROW(line.NoValue());
    ASSERT_TRUE(line.Next());
    EXPECT_EQ(line.Value(), "10=25"); // only an option's own "=" splits it
    EXPECT_FALSE(line.Next());
    EXPECT_FALSE(line.Next());
}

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

} // namespace
} // namespace korvinta
