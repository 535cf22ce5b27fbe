#pragma once

#include <filesystem>

namespace korvinta {

// The user's home folder: $HOME, else the account's folder from the user database (a service
// may run without HOME); empty when neither is known.
std::filesystem::path UserHomeFolder();

// $XDG_<kind>_HOME when it is an absolute path, else the home folder's `fallback`
// (".config", ".local/share"), relative to the working folder when there is no home.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallback);

} // namespace korvinta
