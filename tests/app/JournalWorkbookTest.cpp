// The workbook read back by an independent reader (openpyxl, run with the system's Python).

#include "app/JournalWorkbook.h"

#include "app/UtcZone.h"
#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace korvinta {
namespace {

// Prints every sheet's name, every non-empty cell, the boldness of row 1 and the column widths,
// one tab-separated record a line.
constexpr const char* Reader = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print("sheet", sheet.title, sheet.max_row, sheet.max_column, sep="\t")
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                print("cell", sheet.title, cell.row, cell.column, type(cell.value).__name__,
                      cell.value, int(bool(cell.font.bold)), sep="\t")
    for letter, dimension in sheet.column_dimensions.items():
        print("width", sheet.title, openpyxl.utils.column_index_from_string(letter),
              dimension.width, sep="\t")
)";

// Holds one cell as the reader printed it: the Python type name of its value, the value as text,
// and whether its font is bold.
struct Cell {
    std::string Type;
    std::string Value;
    bool Bold = false;
};

// Rows and Columns are the sheet's reported extent. Widths maps 1-based column numbers to the
// widths the book sets, and a column with no set width has no entry.
struct Sheet {
    std::string Name;
    int Rows = 0;
    int Columns = 0;
    std::map<std::pair<int, int>, Cell> Cells; // (row, column) from 1
    std::map<int, double> Widths;
};

// Runs the reader with python3 and splits its tab-separated lines into sheets. Cell and width
// lines go to the last sheet seen, which works because the script prints each sheet's own line
// before its cells and widths.
std::vector<Sheet> ReadBack(const std::filesystem::path& folder,
                            const std::filesystem::path& book) {
    const auto script = folder / "read.py";
    WriteFileText(script, Reader);
    const std::string command =
        "/usr/bin/python3 '" + script.string() + "' '" + book.string() + "'";
    // pclose as the deleter closes the pipe and waits for the process on each return path. If
    // popen gives null, the loop is skipped and no sheets come back.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[4096];
    // fgets keeps each newline, so getline below still finds line ends even when a long line
    // arrives in several pieces.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        output += buffer;
    }
    std::vector<Sheet> sheets;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t')) {
            fields.push_back(field);
        }
        // fields.at throws on a short record, which fails the test instead of reading past the
        // vector.
        if (fields.at(0) == "sheet") {
            sheets.push_back(
                {fields.at(1), std::stoi(fields.at(2)), std::stoi(fields.at(3)), {}, {}});
        } else if (fields.at(0) == "cell") {
            sheets.back().Cells[{std::stoi(fields.at(2)), std::stoi(fields.at(3))}] =
                Cell{fields.at(4), fields.at(5), fields.at(6) == "1"};
        } else if (fields.at(0) == "width") {
            sheets.back().Widths[std::stoi(fields.at(2))] = std::stod(fields.at(3));
        }
    }
    return sheets;
}

class JournalWorkbook : public ::testing::Test {
protected:
    // Saves journal_ with an empty third argument and the given entries per sheet, checks that
    // only the book is left, then reads it back.
    std::vector<Sheet> SaveAndRead(std::size_t entriesPerSheet = WorkbookEntriesPerSheet) {
        const auto path = folder_.Path() / "journal.xlsx";
        EXPECT_EQ(SaveJournalWorkbook(journal_, path, {}, entriesPerSheet), TSaveOutcome::Saved);
        EXPECT_EQ(FolderNames(folder_.Path()), std::set<std::string>{"journal.xlsx"});
        return ReadBack(folder_.Path(), path);
    }

    // The sheet holds exactly the captions in bold and the journal's rows from `first` on.
    void ExpectSheetHolds(const Sheet& sheet, std::size_t first, std::size_t count) {
        // Row 1 must hold all thirteen captions, each in bold.
        for (int column = 0; column < JournalColumnCount; ++column) {
            const auto found = sheet.Cells.find({1, column + 1});
            ASSERT_NE(found, sheet.Cells.end()) << column;
            EXPECT_EQ(found->second.Value, JournalCaptions()[column]);
            EXPECT_TRUE(found->second.Bold) << column;
        }
        // The count starts at the caption cells and grows by one per non-empty text, so the size
        // check at the end proves the sheet has no other cells.
        std::size_t filled = JournalColumnCount;
        for (std::size_t row = 0; row < count; ++row) {
            for (int column = 0; column < JournalColumnCount; ++column) {
                const std::string text = journal_.Cell(first + row, column);
                // Journal row first+row lands on sheet row row+2, because sheet rows count from 1
                // and row 1 holds the captions.
                const auto found = sheet.Cells.find({static_cast<int>(row) + 2, column + 1});
                // An empty journal text must leave no cell at all, not a cell holding an empty
                // string.
                if (text.empty()) {
                    EXPECT_EQ(found, sheet.Cells.end()) << row << " " << column;
                    continue;
                }
                ++filled;
                ASSERT_NE(found, sheet.Cells.end()) << row << " " << column;
                EXPECT_EQ(found->second.Value, text) << row << " " << column;
                EXPECT_EQ(found->second.Type, "str") << row << " " << column;
                EXPECT_FALSE(found->second.Bold);
            }
        }
        EXPECT_EQ(sheet.Cells.size(), filled);
    }

    UtcZone zone_;
    TempFolder folder_;
    TJournal journal_;
};

// Even an empty journal gives one sheet holding only the caption row, so max_row is 1 and
// max_column is 13.
TEST_F(JournalWorkbook, EmptyJournalHasTheCaptionRow) {
    const auto sheets = SaveAndRead();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].Name, "Журнал");
    EXPECT_EQ(sheets[0].Rows, 1);
    EXPECT_EQ(sheets[0].Columns, JournalColumnCount);
    ExpectSheetHolds(sheets[0], 0, 0);
}

TEST_F(JournalWorkbook, RowsAreTheListNewestFirst) {
    TSRCParams params;
    params.ConditionerCount = 3;
    params.LimitTemperature = 40;
    params.ExternalTemperature = 41;
    params.Conditioners[1].UnitState = 1;
    params.Conditioners[2].UnitState = 254;
    journal_.Add(0, JournalEvent(jeStart), nullptr);
    journal_.Add(
        1,
        JournalEvent(jeConnected, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
        nullptr);
    journal_.Add(2, JournalEvent(jeRequest), &params);
    journal_.Add(3, JournalEvent(jeRequestFailed), nullptr);
    journal_.Add(4, TJournalEvent{jeOther, "Ёлка 中 😀 <&> \"quoted\"", {}}, nullptr);
    const auto sheets = SaveAndRead();
    ASSERT_EQ(sheets.size(), 1u);
    // Five entries plus the caption row make six rows. Sheet row 2 is the last entry added, whose
    // text mixes XML-special characters, quotes and characters beyond the basic plane. Sheet row 4
    // is the request entry, whose column 12 holds the limit 40.
    EXPECT_EQ(sheets[0].Rows, 6);
    ExpectSheetHolds(sheets[0], 0, journal_.Count());
    EXPECT_EQ(sheets[0].Cells.at({2, 2}).Value, "Ёлка 中 😀 <&> \"quoted\"");
    // Numbers stay texts, as the list shows them.
    EXPECT_EQ(sheets[0].Cells.at({4, 12}).Value, "40");
}

TEST_F(JournalWorkbook, ColumnsFitTheirLongestText) {
    const std::string port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    journal_.Add(0, JournalEvent(jeConnected, port), nullptr);
    const auto sheets = SaveAndRead();
    ASSERT_EQ(sheets.size(), 1u);
    const auto& widths = sheets[0].Widths;
    constexpr double DefaultWidth = 8.43;
    // The event column holds the longest text, the limit column a long caption.
    ASSERT_TRUE(widths.count(2));
    // The event column must be wider than the port name's 63 characters.
    EXPECT_GT(widths.at(2), static_cast<double>(port.size()));
    ASSERT_TRUE(widths.count(12));
    // size() counts UTF-8 bytes, and each Cyrillic letter takes two. The caption is 43 bytes, so
    // the bound is 21.5, just under its 22 characters.
    EXPECT_GT(widths.at(12), std::string_view("Температура предельная").size() / 2.0);
    ASSERT_TRUE(widths.count(1));
    // The time column must be widened beyond Excel's default width.
    EXPECT_GT(widths.at(1), DefaultWidth);
    // Column 3 has only its caption here, so it stays narrower than the event column.
    EXPECT_LT(widths.at(3), widths.at(2));
}

TEST_F(JournalWorkbook, LongJournalContinuesOnMoreSheets) {
    for (int i = 0; i < 7; ++i) {
        journal_.Add(i, TJournalEvent{jeOther, "Запуск программы " + std::to_string(i), {}},
                     nullptr);
    }
    // Seven entries at three per sheet give sheets of 3, 3 and 1, starting at journal rows 0, 3
    // and 6. The second and third sheets get numbered names.
    const auto sheets = SaveAndRead(3);
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].Name, "Журнал");
    EXPECT_EQ(sheets[1].Name, "Журнал 2");
    EXPECT_EQ(sheets[2].Name, "Журнал 3");
    ExpectSheetHolds(sheets[0], 0, 3);
    ExpectSheetHolds(sheets[1], 3, 3);
    ExpectSheetHolds(sheets[2], 6, 1);
}

} // namespace
} // namespace korvinta
