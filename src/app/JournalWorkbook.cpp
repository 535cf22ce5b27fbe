/*
 * Writes the journal rows to an .xlsx workbook with libxlsxwriter in constant-memory mode, into
 * the atomic file's temporary path, and commits after a clean close. WorkbookWriter owns the
 * library workbook and starts a worksheet with a bold caption row every entriesPerSheet rows. It
 * keeps the widest text per column across all sheets, so every sheet gets the same widths at
 * close. Library errors and row-store write errors become std::system_error naming the target.
 */
#include "app/JournalWorkbook.h"

#include "platform/AtomicFile.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace korvinta {
namespace {

struct WorkbookFree {
    void operator()(lxw_workbook* book) const { lxw_workbook_free(book); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookFree>;

// Characters, not bytes: a column's width is counted in characters.
std::size_t CharacterCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte
        // Cyrillic letter counts once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// About what the spreadsheet's own fitting gives for the default font; at least its default
// width, at most the widest a column can be.
double ColumnWidth(std::size_t characters) {
    // Example: 20 characters give 20 × 1.1 + 1 = 23. A short text that gives less than the default
    // width is raised to the default.
    return std::clamp(static_cast<double>(characters) * 1.1 + 1.0, LXW_DEF_COL_WIDTH, 255.0);
}

std::string SheetName(std::size_t index) {
    // Index 0 gives the bare name and index 1 the name with 2, so numbering starts at the second
    // sheet.
    return index == 0 ? "Журнал" : "Журнал " + std::to_string(index + 1);
}

// The library reports most failures as its own codes; errno tells the system's reason when the
// failure came from the system.
[[noreturn]] void Fail(lxw_error error, int systemError, const std::filesystem::path& path) {
    if (systemError != 0) {
        throw std::system_error(systemError, std::generic_category(), path.string());
    }
    throw std::system_error(EIO, std::generic_category(),
                            path.string() + ": " + lxw_strerror(error));
}

class WorkbookWriter {
public:
    WorkbookWriter(const TJournalRows& journal, const TAtomicFile& file,
                   std::size_t entriesPerSheet)
        : journal_(journal), file_(file),
          entriesPerSheet_(std::max<std::size_t>(entriesPerSheet, 1)),
          folder_(file.TempPath().parent_path().string()) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // Its row store goes beside the target: the folder the user chose has the room for it.
        options.tmpdir = folder_.data();
        book_.reset(workbook_new_opt(file.TempPath().c_str(), &options));
        if (!book_) {
            // workbook_new_opt gives no code, so a memory failure is assumed unless errno holds a
            // system reason.
            Fail(LXW_ERROR_MEMORY_MALLOC_FAILED, errno, file_.Target());
        }
        bold_ = workbook_add_format(book_.get());
        format_set_bold(bold_);
        for (std::size_t column = 0; column < widths_.size(); ++column) {
            widths_[column] = CharacterCount(JournalCaptions()[column]);
        }
    }

    TSaveOutcome Write(const TSaveProgress& progress) {
        const std::size_t count = journal_.Count();
        lxw_row_t sheetRow = 0;
        for (std::size_t row = 0; row < count; ++row) {
            // The row store is checked on the same 4096-row step as progress, so a full disk stops
            // the save early.
            if (row % SaveProgressStep == 0) {
                CheckSheet();
            }
            if (!ReportSaveProgress(progress, row, count)) {
                return TSaveOutcome::Cancelled;
            }
            // Example: with 3 per sheet, rows 0, 3 and 6 open sheets 1, 2 and 3. sheetRow
            // restarts, so the entries land in rows 1 to 3 below the captions.
            if (row % entriesPerSheet_ == 0) {
                AddSheet();
                sheetRow = 0;
            }
            ++sheetRow;
            for (int column = 0; column < JournalColumnCount; ++column) {
                WriteCell(sheetRow, column, journal_.Cell(row, column), nullptr);
            }
        }
        if (sheets_.empty()) {
            AddSheet();
        }
        CheckSheet();
        if (!ReportSaveProgress(progress, count, count)) {
            return TSaveOutcome::Cancelled;
        }
        Close();
        return TSaveOutcome::Saved;
    }

private:
    void AddSheet() {
        // The previous sheet is checked before the new one becomes back(), because CheckSheet sees
        // only the last sheet.
        CheckSheet();
        lxw_worksheet* sheet =
            workbook_add_worksheet(book_.get(), SheetName(sheets_.size()).c_str());
        if (sheet == nullptr) {
            Fail(LXW_ERROR_CREATING_TMPFILE, errno, file_.Target());
        }
        sheets_.push_back(sheet);
        for (int column = 0; column < JournalColumnCount; ++column) {
            WriteCell(0, column, JournalCaptions()[column], bold_);
        }
    }

    void WriteCell(lxw_row_t row, int column, const std::string& text, lxw_format* format) {
        auto& width = widths_[static_cast<std::size_t>(column)];
        // Captions count too, so a column is never narrower than its caption. Empty cells are
        // measured but not written.
        width = std::max(width, CharacterCount(text));
        if (text.empty()) {
            return;
        }
        const lxw_error error = worksheet_write_string(
            sheets_.back(), row, static_cast<lxw_col_t>(column), text.c_str(), format);
        if (error != LXW_NO_ERROR) {
            Fail(error, 0, file_.Target());
        }
    }

    // The library does not check its writes to a sheet's row store: a full disk shows here.
    void CheckSheet() const {
        if (!sheets_.empty() && sheets_.back()->optimize_tmpfile != nullptr &&
            std::ferror(sheets_.back()->optimize_tmpfile)) {
            Fail(LXW_ERROR_CREATING_TMPFILE, errno != 0 ? errno : EIO, file_.Target());
        }
    }

    void Close() {
        for (lxw_worksheet* sheet : sheets_) {
            for (std::size_t column = 0; column < widths_.size(); ++column) {
                const auto col = static_cast<lxw_col_t>(column);
                worksheet_set_column(sheet, col, col, ColumnWidth(widths_[column]), nullptr);
            }
        }
        // errno is cleared so that only a failure during the close gives a system reason. book_ is
        // released because workbook_close frees the workbook.
        errno = 0;
        const lxw_error error = workbook_close(book_.release());
        if (error != LXW_NO_ERROR) {
            Fail(error, errno, file_.Target());
        }
    }

    const TJournalRows& journal_;
    const TAtomicFile& file_;
    std::size_t entriesPerSheet_;
    std::string folder_;
    WorkbookPtr book_;
    lxw_format* bold_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
    std::array<std::size_t, JournalColumnCount> widths_{};
};

} // namespace

TSaveOutcome SaveJournalWorkbook(const TJournalRows& journal, const std::filesystem::path& path,
                                 const TSaveProgress& progress, std::size_t entriesPerSheet) {
    TAtomicFile file(path);
    WorkbookWriter writer(journal, file, entriesPerSheet);
    if (writer.Write(progress) == TSaveOutcome::Cancelled) {
        return TSaveOutcome::Cancelled;
    }
    // Commit runs only after Close succeeded. A throw or a cancel leaves the target as it was.
    file.Commit();
    return TSaveOutcome::Saved;
}

} // namespace korvinta
