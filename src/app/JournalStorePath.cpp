/*
 * Names the journal's database file inside the program's own folder under the user's data folder.
 */
#include "app/JournalStorePath.h"

#include "app/UserFolders.h"

namespace korvinta {

std::filesystem::path JournalStorePath() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") / "korvinta" / "journal.sqlite3";
}

} // namespace korvinta
