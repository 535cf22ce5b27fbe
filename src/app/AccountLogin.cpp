/*
 * Looks up the effective user in the password database with the reentrant call, and falls back to
 * the user number as text when the lookup fails, finds no entry or gives an empty name.
 */
#include "app/AccountLogin.h"

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace korvinta {

std::string AccountLogin() {
    const uid_t user = geteuid();
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, so a buffer of 16384 bytes is used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return found->pw_name;
    }
    return std::to_string(user);
}

std::string AccountNumber() {
    return std::to_string(geteuid());
}

} // namespace korvinta
