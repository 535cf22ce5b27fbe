/*
 * Checks SaveJournalText, which writes the journal as a semicolon-separated text file. The file
 * holds one caption line, then one line per entry with the newest first, each ended by CR LF and
 * encoded in Windows-1251. The parameterised cases compare the whole file byte for byte and
 * confirm that only the journal file is left in the folder. They also check that characters
 * missing from the code page, and broken UTF-8, turn into '?'. The remaining tests cover replacing
 * an existing file, the progress callback, and more distinct texts than the converter keeps at
 * once.
 */
#include "app/JournalTextFile.h"

#include "app/UtcZone.h"
#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace korvinta {
namespace {

// The thirteen captions in Windows-1251.
const std::string Header =
    "\xC4\xE0\xF2\xE0 / \xC2\xF0\xE5\xEC\xFF;\xD1\xEE\xE1\xFB\xF2\xE8\xE5;"
    "\xCA\xEE\xED\xE4\xE8\xF6\xE8\xEE\xED\xE5\xF0 1;\xCA\xEE\xED\xE4\xE8\xF6\xE8\xEE\xED\xE5\xF0 2;"
    "\xCA\xEE\xED\xE4\xE8\xF6\xE8\xEE\xED\xE5\xF0 3;\xCA\xEE\xED\xE4\xE8\xF6\xE8\xEE\xED\xE5\xF0 4;"
    "\xCA\xEE\xED\xE4\xE8\xF6\xE8\xEE\xED\xE5\xF0 5;\xCA\xEE\xED\xE4\xE8\xF6\xE8\xEE\xED\xE5\xF0 6;"
    "\xCA\xEE\xED\xE4\xE8\xF6\xE8\xEE\xED\xE5\xF0 7;\xCA\xEE\xED\xE4\xE8\xF6\xE8\xEE\xED\xE5\xF0 8;"
    "\xCA\xEE\xED\xE4\xE8\xF6\xE8\xEE\xED\xE5\xF0 9;"
    "\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0 \xEF\xF0\xE5\xE4\xE5\xEB\xFC\xED\xE0\xFF;"
    "\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0 \xEF\xEE \xE4\xE0\xF2\xF7\xE8\xEA\xF3\r\n";

// These are the encoded event and state texts that the expected lines below are spliced from.
const std::string Start = "\xC7\xE0\xEF\xF3\xF1\xEA \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB";
const std::string Connect = "\xCF\xEE\xE4\xEA\xEB\xFE\xF7\xE5\xED\xE8\xE5 \xEA /dev/ttyV0";
const std::string Request = "\xC7\xE0\xEF\xF0\xEE\xF1 \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xEE\xE2";
const std::string On = "\xC2\xEA\xEB\xFE\xF7\xB8\xED";
const std::string Off = "\xC2\xFB\xEA\xEB\xFE\xF7\xE5\xED";
const std::string NoLink = "\xCD\xE5\xF2 \xF1\xE2\xFF\xE7\xE8";

// Unit 1 is set to state 1 and unit 3 to 255, while the rest stay at the default. The default
// units still fill their columns, which is why the EntryWithData line has six Off cells after
// NoLink. SensorMode keeps its default, which puts the external 41 last.
TSRCParams ThreeUnits() {
    TSRCParams params;
    params.ConditionerCount = 3;
    params.LimitTemperature = 40;
    params.ExternalTemperature = 41;
    params.Conditioners[1].UnitState = 1;
    params.Conditioners[3].UnitState = 255;
    return params;
}

// Name becomes the generated test's suffix, Fill adds the entries, and Bytes is the whole expected
// file.
struct TextCase {
    const char* Name;
    std::function<void(TJournal&)> Fill;
    std::string Bytes;
};

class JournalTextFile : public ::testing::TestWithParam<TextCase> {
protected:
    UtcZone zone_;
    TempFolder folder_;
};

TEST_P(JournalTextFile, BytesAreExact) {
    TJournal journal;
    GetParam().Fill(journal);
    // Each parameter gets a fresh TempFolder, so the folder-name check sees only what this save
    // wrote.
    const auto path = folder_.Path() / "journal.csv";
    EXPECT_EQ(SaveJournalText(journal, path), TSaveOutcome::Saved);
    EXPECT_EQ(ReadFileText(path), GetParam().Bytes);
    EXPECT_EQ(FolderNames(folder_.Path()), std::set<std::string>{"journal.csv"});
}

// This sits at namespace scope so that the capture-less lambda below can pass its address to Add.
const TSRCParams threeUnits = ThreeUnits();

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalTextFile,
    ::testing::Values(
        TextCase{"Empty", [](TJournal&) {}, Header},
        TextCase{"EntryWithoutData", [](TJournal& j) { j.Add(0, JournalEvent(jeStart), nullptr); },
                 Header + "01/01/70 00:00:00;" + Start + ";;;;;;;;;;;\r\n"},
        TextCase{"NewestFirst",
                 [](TJournal& j) {
                     j.Add(0, JournalEvent(jeStart), nullptr);
                     j.Add(1, JournalEvent(jeConnected, "/dev/ttyV0"), nullptr);
                 },
                 Header + "01/01/70 00:00:01;" + Connect + ";;;;;;;;;;;\r\n" +
                     "01/01/70 00:00:00;" + Start + ";;;;;;;;;;;\r\n"},
        TextCase{
            "EntryWithData", [](TJournal& j) { j.Add(0, JournalEvent(jeRequest), &threeUnits); },
            Header + "01/01/70 00:00:00;" + Request + ";" + On + ";" + Off + ";" + NoLink + ";" +
                Off + ";" + Off + ";" + Off + ";" + Off + ";" + Off + ";" + Off + ";40;41\r\n"},
        TextCase{"LettersWindows1251Has",
                 [](TJournal& j) {
                     // Each of these characters exists in Windows-1251 and becomes exactly one
                     // byte.
                     j.Add(0, TJournalEvent{jeOther, "Ёлка ёж №5 € «»", {}}, nullptr);
                 },
                 Header +
                     "01/01/70 00:00:00;\xA8\xEB\xEA\xE0 \xB8\xE6 \xB9"
                     "5 \x88 \xAB\xBB" +
                     ";;;;;;;;;;;\r\n"},
        TextCase{"CharactersOutsideWindows1251",
                 [](TJournal& j) {
                     // Each character the code page lacks becomes one '?', even the four-byte
                     // emoji. The ';' inside the text is written as is, so it splits the line into
                     // an extra field before the eleven empty ones.
                     j.Add(0, TJournalEvent{jeOther, "Порт 中 😀 ä;x", {}}, nullptr);
                 },
                 Header + "01/01/70 00:00:00;\xCF\xEE\xF0\xF2 ? ? ?;x;;;;;;;;;;;\r\n"},
        TextCase{"InvalidUtf8",
                 [](TJournal& j) {
                     // The literal is split so that 'b' is not read as part of the \xFF escape.
                     // 0xFF can start no UTF-8 sequence, and the final 0xD0 lacks its continuation
                     // byte, so each becomes one '?'.
                     j.Add(0,
                           TJournalEvent{jeOther,
                                         std::string("a\xFF"
                                                     "b\xD0",
                                                     4),
                                         {}},
                           nullptr);
                 },
                 Header + "01/01/70 00:00:00;a?b?;;;;;;;;;;;\r\n"}),
    [](const auto& param) { return std::string(param.param.Name); });

class JournalTextFileSave : public ::testing::Test {
protected:
    UtcZone zone_;
    TempFolder folder_;
};

TEST_F(JournalTextFileSave, ReplacesAnExistingFile) {
    const auto path = folder_.Path() / "journal.csv";
    // The old file is 100000 bytes long, and only the empty journal's header may remain, so the
    // save must truncate it rather than overwrite in place.
    WriteFileText(path, std::string(100000, 'x'));
    TJournal journal;
    EXPECT_EQ(SaveJournalText(journal, path), TSaveOutcome::Saved);
    EXPECT_EQ(ReadFileText(path), Header);
}

TEST_F(JournalTextFileSave, ReportsProgressUpToTheTotal) {
    TJournal journal;
    for (int i = 0; i < 10000; ++i) {
        journal.Add(i, JournalEvent(jeStart), nullptr);
    }
    std::vector<std::size_t> reports;
    const auto outcome = SaveJournalText(journal, folder_.Path() / "journal.csv",
                                         [&](std::size_t done, std::size_t total) {
                                             EXPECT_EQ(total, 10000u);
                                             reports.push_back(done);
                                             return true;
                                         });
    EXPECT_EQ(outcome, TSaveOutcome::Saved);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.front(), 0u);
    EXPECT_EQ(reports.back(), 10000u);
}

TEST_F(JournalTextFileSave, ManyDifferentTexts) {
    // More different texts than are kept converted at once.
    TJournal journal;
    std::string expected;
    // Three thousand distinct subjects, each numbered, are added at time 0, so only the subject
    // tells the lines apart.
    for (int i = 0; i < 3000; ++i) {
        journal.Add(0, JournalEvent(jeConnected, "порту " + std::to_string(i)), nullptr);
    }
    // The expected lines run from 2999 down because the newest entry is written first.
    for (int i = 2999; i >= 0; --i) {
        // Each expected line joins the first 14 bytes of Connect with the converted subject and
        // its number.
        expected += "01/01/70 00:00:00;" + Connect.substr(0, 14) + "\xEF\xEE\xF0\xF2\xF3 " +
                    std::to_string(i) + ";;;;;;;;;;;\r\n";
    }
    const auto path = folder_.Path() / "journal.csv";
    EXPECT_EQ(SaveJournalText(journal, path), TSaveOutcome::Saved);
    EXPECT_EQ(ReadFileText(path), Header + expected);
}

} // namespace
} // namespace korvinta
