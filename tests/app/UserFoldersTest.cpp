// Where the programs keep their files: the settings file beside the program or in the user's
// folder, never beside an installed program.

#include "app/UserFolders.h"

#include "platform/ScopedVariable.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvinta {
namespace {

namespace fs = std::filesystem;

// Only the last extension gives way to ".ini", so "my.program.x" keeps its inner dot and becomes
// "my.program.ini", while a name without an extension, such as "korvinta", just gains one.
TEST(SettingsFilePath, BesideTheProgramWhenItsFolderIsWritable) {
    const TempFolder folder;
    const fs::path bin = folder.Path();
    struct Case {
        fs::path program;
        fs::path settings;
    } cases[] = {
        {bin / "korvinta", bin / "korvinta.ini"},
        {bin / "poll.exe", bin / "poll.ini"},
        {bin / "korvinta.bin", bin / "korvinta.ini"},
        {bin / "my.program.x", bin / "my.program.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsFilePath(c.program), c.settings) << c.program;
    }
}

// The program's folder does not exist, so the file goes to XDG_CONFIG_HOME when that is an
// absolute path, otherwise to HOME plus ".config". An empty or relative value is treated as if it
// were unset.
TEST(SettingsFilePath, InTheUserConfigFolderOtherwise) {
    const fs::path program = "/nonexistent-korvinta/bin/korvinta";
    struct Case {
        const char* configHome;
        const char* home;
        fs::path settings;
    } cases[] = {
        {"/srv/config", "/home/op", "/srv/config/korvinta/korvinta.ini"},
        {nullptr, "/home/op", "/home/op/.config/korvinta/korvinta.ini"},
        {"", "/home/op", "/home/op/.config/korvinta/korvinta.ini"},
        {"relative/config", "/home/op", "/home/op/.config/korvinta/korvinta.ini"},
    };
    for (const auto& c : cases) {
        // A null config home stands for the variable being unset, as the failure message shows.
        const ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(SettingsFilePath(program), c.settings)
            << (c.configHome ? c.configHome : "(unset)");
    }
}

TEST(SettingsFilePath, AReadOnlyFolderSendsTheFileToTheConfigFolder) {
    // The folder's permission bits do not stop root from writing, so the read-only case cannot be
    // set up under it.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "every folder is writable for root";
    }
    const TempFolder folder;
    // Read and enter only: the folder exists but cannot take a new file.
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    const ScopedVariable configHome("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(SettingsFilePath(folder.Path() / "korvinta"), "/srv/config/korvinta/korvinta.ini");
    // Gives the owner write access again once the check is done.
    fs::permissions(folder.Path(), fs::perms::owner_all);
}

// A program counts as installed when its folder resolves, through links and "..", to one of the
// given folders, however writable that folder is. The prefix itself and a copy elsewhere are not
// in the list, so their settings stay beside the program.
TEST(SettingsFilePath, NeverBesideAnInstalledProgramWhateverTheFolderAllows) {
    const TempFolder folder;
    const fs::path prefix = folder.Path() / "usr";
    const fs::path bin = prefix / "bin";
    fs::create_directories(bin);
    fs::create_directories(folder.Path() / "stick");
    fs::create_symlink(bin, folder.Path() / "bin-link");
    const std::vector<fs::path> installed{folder.Path() / "usr/local/bin", bin};
    const ScopedVariable configHome("XDG_CONFIG_HOME", "/srv/config");
    const fs::path user = "/srv/config/korvinta/korvinta.ini";
    struct Case {
        const char* what;
        fs::path program;
        fs::path settings;
    } cases[] = {
        {"in an installed folder", bin / "korvinta", user},
        {"reached through a link to it", folder.Path() / "bin-link" / "korvinta", user},
        {"through \"..\"", prefix / "lib" / ".." / "bin" / "korvinta", user},
        {"copied elsewhere", folder.Path() / "stick" / "korvinta",
         folder.Path() / "stick" / "korvinta.ini"},
        {"in the prefix, not its program folder", prefix / "korvinta", prefix / "korvinta.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsFilePath(c.program, installed), c.settings) << c.what;
    }
}

TEST(SettingsFilePath, TheDebianPackagesProgramWritesOnlyToTheUsersFolder) {
    const std::vector<fs::path> installed = InstalledProgramFolders();
    EXPECT_NE(std::find(installed.begin(), installed.end(), fs::path("/usr/bin")), installed.end());
    // Root may write into /usr/bin; the program run from there still never does.
    const ScopedVariable configHome("XDG_CONFIG_HOME", "/srv/config");
    // Given only the program path, /usr/bin/korvinta still gets the user's file, the same path
    // that UserSettingsFilePath returns.
    EXPECT_EQ(SettingsFilePath("/usr/bin/korvinta"), "/srv/config/korvinta/korvinta.ini");
    EXPECT_EQ(UserSettingsFilePath(), "/srv/config/korvinta/korvinta.ini");
}

} // namespace
} // namespace korvinta
