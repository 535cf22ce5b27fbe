/*
 * Writes the journal rows as a Windows-1251 semicolon text file through an atomic file. The file
 * is committed only after the last row and the final progress report. Each field passes through a
 * caching encoder: pure ASCII is copied as it is, and other texts are converted once and then
 * reused.
 */
#include "app/JournalTextFile.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"

#include "app/TextHash.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace korvinta {
namespace {

// The same few texts fill most fields (the events, the states): each is converted once.
class FieldEncoder {
public:
    void Append(std::string_view field, std::string& out) {
        if (std::all_of(field.begin(), field.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            out.append(field);
            return;
        }
        auto found = converted_.find(field);
        if (found == converted_.end()) {
            // The cache is dropped whole, not pruned. Texts that are used often are simply
            // converted again the next time they appear.
            if (converted_.size() >= MaxTexts) { // texts that do not repeat must not pile up
                converted_.clear();
            }
            std::string bytes;
            encoder_.Append(field, bytes);
            found = converted_.emplace(field, std::move(bytes)).first;
        }
        out += found->second;
    }

private:
    static constexpr std::size_t MaxTexts = 1024;
    TCodePageEncoder encoder_{"WINDOWS-1251"};
    std::unordered_map<std::string, std::string, TTextHash, std::equal_to<>> converted_;
};

} // namespace

TSaveOutcome SaveJournalText(const TJournalRows& journal, const std::filesystem::path& path,
                             const TSaveProgress& progress) {
    TAtomicFile file(path);
    FieldEncoder encoder;
    std::string line;
    // Takes a column-to-text function, so the header (captions by reference) and the rows (Cell by
    // value) share one joining loop.
    const auto writeLine = [&](auto&& field) {
        line.clear();
        for (int column = 0; column < JournalColumnCount; ++column) {
            if (column > 0) {
                line += ';';
            }
            encoder.Append(field(column), line);
        }
        line += "\r\n";
        file.Write(line);
    };

    writeLine([](int column) -> const std::string& { return JournalCaptions()[column]; });
    const std::size_t count = journal.Count();
    for (std::size_t row = 0; row < count; ++row) {
        // Progress is asked before each row. With 10000 rows the callback sees 0, 4096 and 8192,
        // and then 10000 after the loop. Returning here skips Commit.
        if (!ReportSaveProgress(progress, row, count)) {
            return TSaveOutcome::Cancelled;
        }
        writeLine([&](int column) { return journal.Cell(row, column); });
    }
    if (!ReportSaveProgress(progress, count, count)) {
        return TSaveOutcome::Cancelled;
    }
    file.Commit();
    return TSaveOutcome::Saved;
}

} // namespace korvinta
