#pragma once

// Where the programs keep their files. An installed program writes only into the user's own
// folders, never beside itself (a system folder, read-only or replaced by upgrades); a program
// run from a build tree or a copied folder (a USB stick) keeps its settings beside itself.

#include <filesystem>
#include <vector>

namespace korvinta {

// The user's home folder: $HOME, else the account's folder from the user database (a service
// may run without HOME); empty when neither is known.
std::filesystem::path UserHomeFolder();

// $XDG_<kind>_HOME when it is an absolute path, else the home folder's `fallback`
// (".config", ".local/share"), relative to the working folder when there is no home.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallback);

// The folders an installation puts the programs in: the configured installation prefix's and the
// Debian package's.
std::vector<std::filesystem::path> InstalledProgramFolders();

// The user's own settings file: $XDG_CONFIG_HOME/korvinta/korvinta.ini (under ~/.config when
// XDG_CONFIG_HOME is unset or not an absolute path).
std::filesystem::path UserSettingsFilePath();

// The window's settings file. Beside the program (its path with ".ini" in place of its extension,
// added when it has none) when the program's real folder, links followed, is none of
// installedFolders and is writable; otherwise the user's own settings file, for every user,
// root included.
std::filesystem::path SettingsFilePath(
    const std::filesystem::path& programFile,
    const std::vector<std::filesystem::path>& installedFolders = InstalledProgramFolders());

// $XDG_DATA_HOME/korvinta/journal.sqlite3, or under ~/.local/share when XDG_DATA_HOME is unset
// or not an absolute path. The folder is created when the store is first written.
std::filesystem::path JournalStorePath();

} // namespace korvinta
