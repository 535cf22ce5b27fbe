/*
 * Checks that AccountLogin gives the same non-empty login after USER and LOGNAME are both set to
 * another name, puts both variables back as they were, and checks that AccountNumber is the
 * effective user id written in decimal.
 */
#include "app/AccountLogin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace korvinta {
namespace {

// The journal names who acted: the account, whatever the environment claims.
TEST(AccountLogin, IsTheAccountsNotTheEnvironments) {
    const std::string login = AccountLogin();
    ASSERT_FALSE(login.empty());
    std::optional<std::string> saved[2];
    const char* names[2] = {"USER", "LOGNAME"};
    for (int i = 0; i < 2; ++i) {
        if (const char* value = std::getenv(names[i])) {
            saved[i] = value;
        }
        setenv(names[i], "somebody-else", 1);
    }
    EXPECT_EQ(AccountLogin(), login);
    EXPECT_NE(AccountLogin(), "somebody-else");
    // A variable that was unset before the test is removed, not left holding the other name.
    for (int i = 0; i < 2; ++i) {
        if (saved[i]) {
            setenv(names[i], saved[i]->c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
    EXPECT_EQ(AccountNumber(), std::to_string(geteuid()));
}

} // namespace
} // namespace korvinta
