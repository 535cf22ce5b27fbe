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

TEST(CodePage, Windows1251ReadBack) {
    struct Case {
        std::string Bytes;
        std::string Utf8;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"plain; 0-9\r\n", "plain; 0-9\r\n"},
        {"\xCF\xEE\xF0\xF2 \xEA\xEE\xED\xF2\xF0\xEE\xEB\xEB\xE5\xF0\xE0", "Порт контроллера"},
        {"\xA8\xB8\xB9\x88\xAB\xBB\xFF", "Ёё№€«»я"},
        {"a\x98"
         "b",
         "a\uFFFD"
         "b"}, // the one byte Windows-1251 leaves undefined
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeCodePage("WINDOWS-1251", c.Bytes), c.Utf8) << c.Utf8;
    }
}

TEST(CodePage, TellsUtf8) {
    struct Case {
        std::string Bytes;
        bool Utf8;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"ASCII", true},
        {"Порт €😀", true},
        {std::string("a\0b", 3), true},
        {"\xCF\xEE\xF0\xF2", false}, // Windows-1251
        {"\xFF", false},
        {"\x80", false},             // a continuation byte alone
        {"\xD0", false},             // cut off
        {"\xE2\x82", false},         // cut off after two of three
        {"\xC0\xAF", false},         // an overlong form
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUtf8(c.Bytes), c.Utf8) << testing::PrintToString(c.Bytes);
    }
}

TEST(CodePage, UnknownCodePage) {
    EXPECT_THROW(TCodePageEncoder("NO-SUCH-CODE-PAGE"), std::system_error);
    EXPECT_THROW(DecodeCodePage("NO-SUCH-CODE-PAGE", "x"), std::system_error);
}

} // namespace
} // namespace korvinta
