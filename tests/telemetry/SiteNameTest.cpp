/*
 * Tests that IsSiteName accepts names of one to 64 ASCII letters, digits, '-', '_' and '.'. It
 * refuses the empty name, longer names, slashes, MQTT wildcards, whitespace, non-ASCII letters,
 * and the names "." and "..", though "..." passes.
 */
#include "telemetry/SiteName.h"

#include <gtest/gtest.h>

#include <string>

namespace korvinta {
namespace {

TEST(SiteName, LettersDigitsDashUnderscoreAndDotUpTo64) {
    const std::string longest(64, 'a');
    for (const std::string& name : {std::string("a"), std::string("Shelter-12_b.north"),
                                    std::string("0"), std::string("..."), longest}) {
        EXPECT_TRUE(IsSiteName(name)) << name;
    }
}

// Each of these would change what a topic, a label or the store's folder means.
TEST(SiteName, EverythingElseIsRefused) {
    // The three-argument string keeps its embedded NUL, so the check has to look at the full
    // length rather than stop at the first zero byte.
    for (const std::string& name :
         {std::string(), std::string("a/b"), std::string("a#"), std::string("+"),
          std::string("two words"), std::string(" a"), std::string(65, 'a'), std::string("."),
          std::string(".."), std::string("площадка"), std::string("a\nb"), std::string("a\0b", 3),
          std::string("a:b"), std::string("a$"), std::string("a*")}) {
        EXPECT_FALSE(IsSiteName(name)) << name;
    }
}

} // namespace
} // namespace korvinta
