/*
 * Generates 200 GUID texts and checks that each is braced upper-case hex with version nibble 4 and
 * variant 8 to B, and that none repeat.
 */
#include "platform/Guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace korvinta {
namespace {

TEST(Guid, BracedUpperCaseVersion4AndUnique) {
    const std::regex shape(
        R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string guid = CreateGUIDText();
        EXPECT_TRUE(std::regex_match(guid, shape)) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

} // namespace
} // namespace korvinta
