#pragma once

// What the journal writers share: the progress report that can cancel, and how a save ended.
// Failures are not an outcome: they raise std::system_error with the system's reason.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace korvinta {

enum class TSaveOutcome : std::uint8_t { Saved, Cancelled };

// Told how many of the entries are written; returns false to cancel. Called from the thread
// that writes. After the report of all entries the writer may still be finishing (the workbook
// compresses its parts then); that last stretch cannot be cancelled.
using TSaveProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Entries written between two progress reports.
constexpr std::size_t SaveProgressStep = 4096;

// Reports every SaveProgressStep entries and when all are written; false when the save is to be
// cancelled.
inline bool ReportSaveProgress(const TSaveProgress& progress, std::size_t done, std::size_t total) {
    if (!progress || (done % SaveProgressStep != 0 && done != total)) {
        return true;
    }
    return progress(done, total);
}

} // namespace korvinta
