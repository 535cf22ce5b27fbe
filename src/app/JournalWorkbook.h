#pragma once

// The journal as an .xlsx workbook: row 1 the thirteen captions in bold, then one row per entry
// newest first, every cell a text, columns as wide as their longest text. A journal longer than
// a worksheet holds continues on further worksheets, each with its own caption row.

#include "app/Journal.h"
#include "app/JournalRows.h"
#include "app/JournalSave.h"

#include <filesystem>

namespace korvinta {

// Entries on one worksheet: its row limit less the caption row.
constexpr std::size_t WorkbookEntriesPerSheet = 1048576 - 1;

// Replaces `path` only when the whole workbook is written; a failure raises std::system_error
// and a cancelled save leaves nothing behind. Either way an existing file stays as it was.
// `entriesPerSheet` is smaller only where a test needs several worksheets.
TSaveOutcome SaveJournalWorkbook(const TJournalRows& journal, const std::filesystem::path& path,
                                 const TSaveProgress& progress = {},
                                 std::size_t entriesPerSheet = WorkbookEntriesPerSheet);

// The writer as the window reaches it: a module of its own (korvinta-workbook.so), so that
// libxlsxwriter and the zip and crypto libraries it brings are loaded at the first spreadsheet
// save, not while the window starts. The entry is SaveJournalWorkbook.
using TSaveJournalWorkbook = TSaveOutcome(const TJournalRows& journal,
                                          const std::filesystem::path& path,
                                          const TSaveProgress& progress,
                                          std::size_t entriesPerSheet);
inline constexpr char JournalWorkbookModule[] = "workbook";
inline constexpr char JournalWorkbookEntry[] = "korvinta_save_journal_workbook";

} // namespace korvinta
