#pragma once

#include <filesystem>

namespace korvinta {

// $XDG_DATA_HOME/korvinta/journal.sqlite3, or under ~/.local/share when XDG_DATA_HOME is unset
// or not an absolute path. The folder is created when the store is first written.
std::filesystem::path JournalStorePath();

} // namespace korvinta
