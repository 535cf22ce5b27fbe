/*
 * Checks which open errors earn a hint about serial port permissions and what that hint says in
 * Russian and English.
 */
#include "app/PortAccessHint.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace korvinta {
namespace {

TEST(PortAccessHint, OnlyADeniedOpenGetsTheHint) {
    struct Case {
        int Error;
        bool Denied;
    };
    // EACCES and EPERM count as denied. The other errors and 0 give an empty hint in both
    // languages.
    const Case cases[] = {{EACCES, true}, {EPERM, true},  {ENOENT, false}, {EBUSY, false},
                          {EIO, false},   {ENXIO, false}, {0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(PortAccessDenied(c.Error), c.Denied) << c.Error;
        EXPECT_EQ(PortAccessHintRussian(c.Error).empty(), !c.Denied) << c.Error;
        EXPECT_EQ(PortAccessHintEnglish(c.Error).empty(), !c.Denied) << c.Error;
    }
}

TEST(PortAccessHint, NamesTheGroupAndTheCommand) {
    // Both languages name the dialout group and the usermod command. The log-in-again advice is
    // checked with EACCES in Russian and EPERM in English.
    for (const std::string& hint : {PortAccessHintRussian(EACCES), PortAccessHintEnglish(EACCES)}) {
        EXPECT_NE(hint.find("dialout"), std::string::npos) << hint;
        EXPECT_NE(hint.find("sudo usermod -aG dialout $USER"), std::string::npos) << hint;
    }
    EXPECT_NE(PortAccessHintRussian(EACCES).find("войдите в систему заново"), std::string::npos);
    EXPECT_NE(PortAccessHintEnglish(EPERM).find("log in again"), std::string::npos);
}

} // namespace
} // namespace korvinta
