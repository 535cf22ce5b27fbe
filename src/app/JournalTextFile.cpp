#include "app/JournalTextFile.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"

#include <string>

namespace korvinta {

TSaveOutcome SaveJournalText(const TJournal& journal, const std::filesystem::path& path,
                             const TSaveProgress& progress) {
    TAtomicFile file(path);
    TCodePageEncoder encoder("WINDOWS-1251");
    std::string line;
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
        if (row % SaveProgressStep == 0 && progress && !progress(row, count)) {
            return TSaveOutcome::Cancelled;
        }
        writeLine([&](int column) { return journal.Cell(row, column); });
    }
    file.Commit();
    if (progress) {
        progress(count, count);
    }
    return TSaveOutcome::Saved;
}

} // namespace korvinta
