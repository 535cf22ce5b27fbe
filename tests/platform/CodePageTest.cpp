#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

namespace korvinta {
namespace {

TEST(CodePage, Windows1251) {
    struct Case {
        std::string Utf8;
        std::string Bytes;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"plain ASCII; 0-9\r\n", "plain ASCII; 0-9\r\n"},
        {"АБВ абв ЯЯ яя", "\xC0\xC1\xC2 \xE0\xE1\xE2 \xDF\xDF \xFF\xFF"},
        {"Ёё№€«»", "\xA8\xB8\xB9\x88\xAB\xBB"},
        {"中", "?"},                  // three bytes, one character
        {"a😀b", "a?b"},               // four bytes, one character
        {"äöü", "???"},               // Latin letters Windows-1251 lacks
        {"\xFF", "?"},                // no UTF-8 at all
        {"x\xD0", "x?"},              // a sequence cut off at the end
        {"\xD0z", "?z"},              // a sequence cut off before ASCII
        {"Я\xC0\xAFЯ", "\xDF??\xDF"}, // an overlong encoding
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    TCodePageEncoder encoder("WINDOWS-1251");
    for (const auto& c : cases) {
        std::string out = "<";
        encoder.Append(c.Utf8, out);
        EXPECT_EQ(out, "<" + c.Bytes) << c.Utf8;
    }
}

TEST(CodePage, UnknownCodePage) {
    EXPECT_THROW(TCodePageEncoder("NO-SUCH-CODE-PAGE"), std::system_error);
}

} // namespace
} // namespace korvinta
