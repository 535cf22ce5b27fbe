/*
 * Works out where the settings file and the journal store live. The home folder comes from HOME or
 * the user database, and absolute XDG variables replace the subfolders under it. SettingsFilePath
 * keeps the settings beside the program only when the program's resolved folder is no installation
 * folder and is writable; otherwise they go to the user's config folder.
 */
#include "app/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

namespace korvinta {

namespace fs = std::filesystem;

namespace {

// The path with links and "." or ".." resolved as far as it exists.
fs::path RealPath(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(path, error);
    // On error the path is used as given, so the comparison still happens, unresolved.
    return error ? path : real;
}

bool RunsFromInstallation(const fs::path& programFile, const std::vector<fs::path>& folders) {
    const fs::path folder = RealPath(programFile).parent_path();
    // Both sides are resolved, so a link to the program or to an installation folder still
    // matches.
    return std::any_of(folders.begin(), folders.end(),
                       [&](const fs::path& installed) { return RealPath(installed) == folder; });
}

} // namespace

fs::path UserHomeFolder() {
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    passwd entry{};
    passwd* found = nullptr;
    // This buffer holds the account entry's strings. If the lookup fails or finds no entry, the
    // result is an empty path.
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

fs::path XdgFolder(const char* variable, const fs::path& fallback) {
    const char* value = std::getenv(variable);
    // A relative value is ignored rather than resolved against the working folder.
    if (value != nullptr && fs::path(value).is_absolute()) {
        return value;
    }
    // With no home, the empty path joined to fallback leaves just fallback, a relative path.
    return UserHomeFolder() / fallback;
}

std::vector<fs::path> InstalledProgramFolders() {
    return {KORVINTA_INSTALL_BINDIR, KORVINTA_PACKAGE_BINDIR};
}

fs::path UserSettingsFilePath() {
    return XdgFolder("XDG_CONFIG_HOME", ".config") / "korvinta" / "korvinta.ini";
}

fs::path SettingsFilePath(const fs::path& programFile,
                          const std::vector<fs::path>& installedFolders) {
    if (RunsFromInstallation(programFile, installedFolders)) {
        return UserSettingsFilePath();
    }
    fs::path beside = programFile;
    // Example: "korvinta" or "korvinta.bin" becomes "korvinta.ini".
    beside.replace_extension(".ini");
    // A bare program name has no parent, so the working folder is checked.
    const fs::path folder = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
    // Write and search rights on the folder are what creating or replacing a file in it needs.
    if (::access(folder.c_str(), W_OK | X_OK) == 0) {
        return beside;
    }
    return UserSettingsFilePath();
}

fs::path JournalStorePath() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") / "korvinta" / "journal.sqlite3";
}

} // namespace korvinta
