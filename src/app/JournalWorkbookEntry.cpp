// The entry of the module korvinta-workbook.so.

#include "app/JournalWorkbook.h"

extern "C" __attribute__((visibility("default"))) korvinta::TSaveOutcome
korvinta_save_journal_workbook(const korvinta::TJournalRows& journal,
                               const std::filesystem::path& path,
                               const korvinta::TSaveProgress& progress,
                               std::size_t entriesPerSheet) {
    return korvinta::SaveJournalWorkbook(journal, path, progress, entriesPerSheet);
}

// The entry has the type the window calls it by.
static_assert(
    std::is_same_v<decltype(korvinta_save_journal_workbook), korvinta::TSaveJournalWorkbook>);
