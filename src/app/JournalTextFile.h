#pragma once

// The journal as a semicolon-separated text file for Windows programs: a header line of the
// thirteen captions, then one line per entry newest first, fields as they are (no quotes), every
// line ending in CR LF, Windows-1251 without a byte-order mark.

#include "app/Journal.h"
#include "app/JournalRows.h"
#include "app/JournalSave.h"

#include <filesystem>

namespace korvinta {

// Replaces `path` only when the whole file is written; a failure raises std::system_error and a
// cancelled save leaves nothing behind. Either way an existing file stays as it was.
TSaveOutcome SaveJournalText(const TJournalRows& journal, const std::filesystem::path& path,
                             const TSaveProgress& progress = {});

} // namespace korvinta
