/*
 * Tests TIniFile on texts each case writes through IniFileFixture. It covers how lines parse into
 * sections and keys, with case-insensitive names, trimming, quotes, comments, repeats, odd bytes
 * and line ends. It covers how the Read methods interpret values and how writes edit a line in
 * place or append while keeping every other byte. It covers how Text and WriteText move between
 * stored bytes and UTF-8, and how ReadState reports files that cannot be settings. UpdateFile
 * creates folders, keeps links and permissions, throws system_error, and leaves the old file whole
 * when a save breaks off.
 */
#include "platform/IniFile.h"

#include "platform/IniFileFixture.h"
#include "platform/TempFolder.h"
#include "platform/UnreadableFiles.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace korvinta {
namespace {

namespace fs = std::filesystem;

// Entry names in directory order, unsorted; used to see what a save left in the folder.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

using IniFileTest = IniFileFixture;

// Each case loads its text and reads Sound/AlarmMode; nullopt means the key was not found.
TEST_F(IniFileTest, ReadsValuesFromATableOfFiles) {
    // A 900 KiB comment line: long, yet the file is still read, unlike the 100 MB file further
    // down.
    const std::string longLine(900 * 1024, 'x');
    // The cases pin these rules: names match case-insensitively and are trimmed, the first of
    // repeated keys wins, and only the first of repeated sections is searched. ';' and '#' lines
    // are comments, and a key before any section belongs to none. One pair of matching quotes is
    // removed, and only one leading byte order mark is skipped, so a second one hides the section.
    // Bytes of any encoding, NUL and a lone CR included, stay in the value.
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> value; // of "AlarmMode" in "Sound"
    } cases[] = {
        {"plain", "[Sound]\nAlarmMode=12\n", "12"},
        {"names in another case", "[sOUND]\nalarmmode=12\n", "12"},
        {"blanks around names and value", "[ Sound ]\n  AlarmMode =\t12  \n", "12"},
        {"the first of repeated keys", "[Sound]\nAlarmMode=7\nAlarmMode=9\n", "7"},
        {"only the first of repeated sections", "[Sound]\nSoundMode=0\n[Sound]\nAlarmMode=9\n",
         std::nullopt},
        {"comments are not keys",
         "; AlarmMode=3\n[Sound]\n;AlarmMode=5\n# AlarmMode=6\nAlarmMode=8\n", "8"},
        {"a comment in Russian", "; Настройки Корвинты\n[Sound]\nAlarmMode=12\n", "12"},
        {"a key of another section", "[Connection]\nAlarmMode=3\n[Sound]\nSoundMode=1\n",
         std::nullopt},
        {"a key before any section", "AlarmMode=3\n[Sound]\n", std::nullopt},
        {"missing section", "[Connection]\nBaudRate=9600\n", std::nullopt},
        {"empty value", "[Sound]\nAlarmMode=\n", ""},
        {"an equals sign in the value", "[Sound]\nAlarmMode=a=b\n", "a=b"},
        {"a line without an equals sign", "[Sound]\nAlarmMode\n", std::nullopt},
        {"text after the section's bracket", "[Sound] ; the sound\nAlarmMode=12\n", "12"},
        {"no newline at the end", "[Sound]\nAlarmMode=12", "12"},
        {"CR LF", "[Connection]\r\nBaudRate=9600\r\n[Sound]\r\nAlarmMode=12\r\n", "12"},
        {"byte order mark", "\xEF\xBB\xBF[Sound]\nAlarmMode=12\n", "12"},
        {"a long line that fits", "[Sound]\n; " + longLine + "\nAlarmMode=12\n", "12"},
        {"empty file", "", std::nullopt},
        // Lines in any encoding are only lines: the keys around them are found.
        {"NUL bytes", std::string("[Sound]\nAlarmMode=12\n\0\x01\x02", 24), "12"},
        {"binary junk", "[Sound]\n\xff\xfe\x80\x81\nAlarmMode=12\n", "12"},
        {"a 0xFF line", "\xff\n[Sound]\nAlarmMode=12\n", "12"},
        {"an overlong UTF-8 form", "[Sound]\nAlarmMode=12\n\xC0\xAF", "12"},
        {"a UTF-8 surrogate", "[Sound]\nAlarmMode=12\n\xED\xA0\x80", "12"},
        {"a cut UTF-8 sequence", "[Sound]\nAlarmMode=12\n\xD0", "12"},
        {"a Windows-1251 comment, CR LF", "; \xCF\xEE\xF0\xF2\r\n[Sound]\r\nAlarmMode=12\r\n",
         "12"},
        {"a Windows-1251 value, as bytes", "[Sound]\nAlarmMode=\xCF\xEE\xF0\xF2\n",
         "\xCF\xEE\xF0\xF2"},
        {"a NUL in the value",
         std::string("[Sound]\nAlarmMode=1\0"
                     "2\n",
                     22),
         std::string("1\0"
                     "2",
                     3)},
        {"a CR alone inside the line", "[Sound]\nAlarmMode=1\r2\n", "1\r2"},
        {"a CR at the very end", "[Sound]\nAlarmMode=12\r", "12"},
        {"quotes taken off, as on Windows", "[Sound]\nAlarmMode=\" 12 \"\n", " 12 "},
        {"single quotes too", "[Sound]\nAlarmMode='12'\n", "12"},
        {"quotes that do not match stay", "[Sound]\nAlarmMode=\"12'\n", "\"12'"},
        {"a lone quote stays", "[Sound]\nAlarmMode=\"\n", "\""},
        {"the first byte order mark only", "\xEF\xBB\xBF\xEF\xBB\xBF[Sound]\nAlarmMode=12\n",
         std::nullopt},
    };
    for (const auto& c : cases) {
        // The case name is streamed so a failure names the text that broke.
        EXPECT_EQ(Load(c.text).Value("Sound", "AlarmMode"), c.value) << c.what;
    }
}

// SectionValues keeps file order and repeats and matches the section name case-insensitively. It
// reports a missing section as nullopt and an empty one as an empty list.
TEST_F(IniFileTest, ASectionsKeysInOrderWithRepeats) {
    const TIniFile file = Load("; settings\n"
                               "[Other]\nperiod=1\n"
                               "[poll]\n  Period = 10 \n# note\nwrite=1=2\nwrite = \"3=4\"\n\n"
                               "[Poll]\nlater=1\n");
    using Values = std::vector<std::pair<std::string, std::string>>;
    // Only the first [poll] section is listed, so [Poll]'s "later" is left out. Names keep their
    // spelling, values are trimmed and unquoted, and any further '=' stays in the value.
    EXPECT_EQ(file.SectionValues("Poll"),
              (Values{{"Period", "10"}, {"write", "1=2"}, {"write", "3=4"}}));
    EXPECT_EQ(file.SectionValues("Other"), (Values{{"period", "1"}}));
    EXPECT_FALSE(file.SectionValues("Missing").has_value());
    EXPECT_EQ(Load("[Empty]\n").SectionValues("Empty"), Values{});
}

// StrayLines lists lines that are none of blank, comment, section header or key=value; a key with
// an empty value and a blank-only line are not stray.
TEST_F(IniFileTest, StrayLinesAreThoseThatAreNoSettings) {
    EXPECT_EQ(Load("; c\n# c\n\n[A]\nk=v\n  \n[B]\nk2 =\n").StrayLines(),
              std::vector<std::size_t>{});
    // Numbers count from 1: "junk" is 1, "more junk" 4, the control bytes 5 and the unclosed
    // "[broken" 6.
    EXPECT_EQ(Load("junk\n[A]\nk=v\nmore junk\n\x01\x02\n[broken\n").StrayLines(),
              (std::vector<std::size_t>{1, 4, 5, 6}));
}

// ReadInteger takes a whole signed decimal with an optional sign, trimmed, within 64 bits.
// Overflow, trailing text, hex or a doubled sign gives the default 77.
TEST_F(IniFileTest, ReadsIntegersAndBooleansAsWindowsDoes) {
    // ReadBool, as the cases show, is true when the value begins with '1' (12, 10, 1.5 and 12x
    // alike). It gives the default when the value is empty or missing, and false otherwise, "true"
    // and "yes" included.
    struct Case {
        const char* line;     // in "[Sound]"; nullptr: no such key
        std::int64_t integer; // read with the default 77
        bool boolean;         // read with the default true
    } cases[] = {
        {"Key=12", 12, true},
        {"Key=-3", -3, false},
        {"Key=+4", 4, false},
        {"Key=0", 0, false},
        {"Key=1", 1, true},
        {"Key=10", 10, true},
        {"Key= 5 ", 5, false},
        {"Key=9223372036854775807", 9223372036854775807, false},
        {"Key=99999999999999999999", 77, false},
        {"Key=12x", 77, true},
        {"Key=1.5", 77, true},
        {"Key=0x10", 77, false},
        {"Key=+-1", 77, false},
        {"Key=-", 77, false},
        {"Key=yes", 77, false},
        {"Key=true", 77, false},
        {"Key=", 77, true},
        {nullptr, 77, true},
    };
    for (const auto& c : cases) {
        // Each case gets its own file with only that line under [Sound], so the nullptr case has
        // no Key at all.
        const auto file = Load(std::string("[Sound]\n") + (c.line ? c.line : "") + "\n");
        const char* what = c.line ? c.line : "missing";
        EXPECT_EQ(file.ReadInteger("Sound", "Key", 77), c.integer) << what;
        EXPECT_EQ(file.ReadBool("Sound", "Key", true), c.boolean) << what;
    }
    // An empty value falls back to the default whichever it is, here false.
    EXPECT_FALSE(Load("[Sound]\nKey=\n").ReadBool("Sound", "Key", false));
    // ReadString gives the default only for a missing key; a present empty value reads as empty.
    EXPECT_EQ(Load("[Sound]\n").ReadString("Sound", "Key", "-"), "-");
    EXPECT_EQ(Load("[Sound]\nKey=\n").ReadString("Sound", "Key", "-"), "");
}

// Each case writes Sound/AlarmMode as 1023 and compares the whole saved file byte for byte.
TEST_F(IniFileTest, WritesInPlaceOrAtTheEndOfTheSectionKeepingEverythingElse) {
    // The cases show the rules. An existing key line is rewritten as name=value, keeping the
    // name's spelling but not its blanks, and a line already holding the same value, quoted or
    // not, is left untouched. A new key goes after the section's last non-blank line, and a new
    // section is appended after a blank line. Kept lines keep their own line ends, while added
    // ones take the first line's. A last line without an end, or ending in a lone CR, is completed
    // first.
    struct Case {
        const char* what;
        std::string before;
        std::string after; // once "Sound"/"AlarmMode" is written as 1023
    } cases[] = {
        {"in place, the key's spelling kept", "; settings\n[sound]\n  alarmMODE = 15 \nExtra=yes\n",
         "; settings\n[sound]\nalarmMODE=1023\nExtra=yes\n"},
        {"after the last line of the section, before the blank line",
         "[Sound]\nSoundMode=1\n; mask\n\n[Connection]\nBaudRate=9600\n",
         "[Sound]\nSoundMode=1\n; mask\nAlarmMode=1023\n\n[Connection]\nBaudRate=9600\n"},
        {"in the first of repeated sections", "[Sound]\nSoundMode=1\n[Sound]\nAlarmMode=3\n",
         "[Sound]\nSoundMode=1\nAlarmMode=1023\n[Sound]\nAlarmMode=3\n"},
        {"only the first of repeated keys", "[Sound]\nAlarmMode=3\nAlarmMode=4\n",
         "[Sound]\nAlarmMode=1023\nAlarmMode=4\n"},
        {"not over a comment", "[Sound]\n;AlarmMode=3\n",
         "[Sound]\n;AlarmMode=3\nAlarmMode=1023\n"},
        {"a new section at the end", "[Connection]\nBaudRate=9600\n",
         "[Connection]\nBaudRate=9600\n\n[Sound]\nAlarmMode=1023\n"},
        {"no newline at the end", "[Connection]\nBaudRate=9600",
         "[Connection]\nBaudRate=9600\n\n[Sound]\nAlarmMode=1023\n"},
        {"an empty file", "", "[Sound]\nAlarmMode=1023\n"},
        {"CR LF kept", "[Sound]\r\nAlarmMode=3\r\n; end\r\n",
         "[Sound]\r\nAlarmMode=1023\r\n; end\r\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[Sound]\nAlarmMode=3\n",
         "\xEF\xBB\xBF[Sound]\nAlarmMode=1023\n"},
        {"junk kept, without a line end", "[Sound]\nAlarmMode=3\n\xff\xfe",
         "[Sound]\nAlarmMode=1023\n\xff\xfe"},
        {"every line keeps its own line end", "[Sound]\nSoundMode=1\r\n; x\n",
         "[Sound]\nSoundMode=1\r\n; x\nAlarmMode=1023\n"},
        {"Windows-1251 lines kept, new ones with the file's line end",
         "; \xCF\xEE\xF0\xF2\r\n[Sound]\r\nSoundMode=0\r\n",
         "; \xCF\xEE\xF0\xF2\r\n[Sound]\r\nSoundMode=0\r\nAlarmMode=1023\r\n"},
        {"the same value keeps its line", "[Sound]\n  alarmmode = 1023 \r\n",
         "[Sound]\n  alarmmode = 1023 \r\n"},
        {"the same value in quotes keeps its line", "[Sound]\nAlarmMode=\"1023\"\n",
         "[Sound]\nAlarmMode=\"1023\"\n"},
        {"a last line without its end gets one", "[Sound]\nSoundMode=1",
         "[Sound]\nSoundMode=1\nAlarmMode=1023\n"},
        {"a last line ending in CR gets its LF", "[Sound]\r\nSoundMode=1\r",
         "[Sound]\r\nSoundMode=1\r\nAlarmMode=1023\r\n"},
        {"a blank last line without its end", "[Connection]\n\t",
         "[Connection]\n\t\n[Sound]\nAlarmMode=1023\n"},
    };
    // Each Load rewrites the same file from the case's text, so nothing carries over between
    // cases.
    for (const auto& c : cases) {
        auto file = Load(c.before);
        file.WriteInteger("Sound", "AlarmMode", 1023);
        file.UpdateFile();
        EXPECT_EQ(ReadFileText(file_), c.after) << c.what;
    }
}

TEST_F(IniFileTest, ValuesShowAsUtf8TextAndKeepTheirBytesWhenShownUnchanged) {
    struct Case {
        const char* what;
        std::string value;   // of "Connection"/"COMPortName"
        std::string text;    // as shown
        std::string written; // the text written back
        std::string after;   // the value's bytes then
    } cases[] = {
        {"UTF-8", "/dev/Порт", "/dev/Порт", "/dev/Порт", "/dev/Порт"},
        {"Windows-1251 kept", "/dev/\xCF\xEE\xF0\xF2", "/dev/Порт", "/dev/Порт",
         "/dev/\xCF\xEE\xF0\xF2"},
        {"Windows-1251 changed", "/dev/\xCF\xEE\xF0\xF2", "/dev/Порт", "/dev/ttyS0", "/dev/ttyS0"},
        {"Ёё№€ in Windows-1251", "\xA8\xB8\xB9\x88", "Ёё№€", "Ёё№€", "\xA8\xB8\xB9\x88"},
        {"a byte Windows-1251 leaves undefined", "a\x98", "a\uFFFD", "a\uFFFD", "a\x98"},
        {"broken UTF-8 is Windows-1251", "\xD0", "Р", "Р", "\xD0"},
    };
    for (const auto& c : cases) {
        // Each round loads one value, checks its shown text, writes a text back and compares the
        // saved bytes.
        auto file = Load("[Connection]\nCOMPortName=" + c.value + "\n");
        // Text shows valid UTF-8 as it is and other bytes as Windows-1251, with U+FFFD for a byte
        // that code page leaves undefined.
        EXPECT_EQ(file.Text("Connection", "COMPortName"), c.text) << c.what;
        // Writing back the very text shown keeps the stored bytes; a different text is stored as
        // its UTF-8.
        file.WriteText("Connection", "COMPortName", c.written);
        file.UpdateFile();
        EXPECT_EQ(ReadFileText(file_), "[Connection]\nCOMPortName=" + c.after + "\n") << c.what;
    }
    // An empty file has no such section, so Text is nullopt rather than empty.
    EXPECT_EQ(Load("").Text("Connection", "COMPortName"), std::nullopt);
}

// Writes of many kinds into an empty file, checked both by a fresh read and by the exact saved
// bytes.
TEST_F(IniFileTest, WrittenValuesReadBackAndNeverAddLines) {
    auto file = Load("");
    file.WriteString("Connection", "COMPortName", "/dev/ttyUSB0");
    // Line breaks in a value become spaces on save, one for "\n" and two for "\r\n", so this value
    // cannot start a [Sound] section.
    file.WriteString("Connection", "BaudRate", "19200\n[Sound]\r\nSoundMode=0");
    // Booleans are saved as 1 and 0, as the saved text below shows.
    file.WriteBool("Sound", "SoundMode", true);
    file.WriteBool("Sound", "Other", false);
    // A value above the 32-bit range and a negative one both read back unchanged.
    file.WriteInteger("Connection", "RefreshTime", 4294967295);
    file.WriteInteger("Connection", "Parity", -1);
    // High and control bytes other than line breaks are saved bare and read back as they were.
    const std::string anyBytes("\xff\xfe/dev/tty\x80\x01\x7f", 11);
    file.WriteString("Connection", "Device", anyBytes);
    // Values with edge blanks or quotes are saved inside double quotes, so trimming and unquoting
    // on read give them back; a lone quote is saved bare.
    file.WriteString("Connection", "Blanks", " \t x \t");
    file.WriteString("Connection", "Quoted", "'x'");
    file.WriteString("Connection", "Quote", "\"");
    file.UpdateFile();

    const TIniFile again(file_);
    EXPECT_EQ(again.ReadString("Connection", "COMPortName", ""), "/dev/ttyUSB0");
    EXPECT_EQ(again.ReadString("Connection", "BaudRate", ""), "19200 [Sound]  SoundMode=0");
    EXPECT_TRUE(again.ReadBool("Sound", "SoundMode", false));
    EXPECT_FALSE(again.ReadBool("Sound", "Other", true));
    EXPECT_EQ(again.ReadInteger("Connection", "RefreshTime", 0), 4294967295);
    EXPECT_EQ(again.ReadInteger("Connection", "Parity", 0), -1);
    EXPECT_EQ(again.Value("Connection", "Device"), anyBytes);
    EXPECT_EQ(again.Value("Connection", "Blanks"), " \t x \t");
    EXPECT_EQ(again.Value("Connection", "Quoted"), "'x'");
    EXPECT_EQ(again.Value("Connection", "Quote"), "\"");
    // The new [Sound] section comes after a blank line, and each section's keys stay in write
    // order.
    EXPECT_EQ(ReadFileText(file_),
              "[Connection]\nCOMPortName=/dev/ttyUSB0\nBaudRate=19200 [Sound]  "
              "SoundMode=0\nRefreshTime=4294967295\nParity=-1\nDevice=" +
                  anyBytes +
                  "\nBlanks=\" \t x \t\"\nQuoted=\"'x'\"\nQuote=\"\n\n[Sound]\n"
                  "SoundMode=1\nOther=0\n");
}

// Files TIniFile refuses, and the ReadState it reports for each.
TEST_F(IniFileTest, FilesThatAreNotSettingsReadAsNoneWithoutWaiting) {
    // A 100 MB line: too big to be settings, so it is not even read in full.
    {
        // Valid settings come first, then 100 MiB in one line, so the key would be found if the
        // size were not checked before parsing.
        std::ofstream big(file_, std::ios::binary);
        big << "[Sound]\nAlarmMode=12\n";
        const std::string chunk(1024 * 1024, 'x');
        for (int i = 0; i < 100; ++i) {
            big << chunk;
        }
    }
    // The key sits at the very start, yet a file over the limit reads as no settings at all.
    EXPECT_EQ(TIniFile(file_).Value("Sound", "AlarmMode"), std::nullopt);
    EXPECT_EQ(TIniFile(file_).ReadState(), sfsTooLarge);

    // The settings plus MaxFileSize blanks exceed the limit by just the length of the settings
    // text.
    WriteFileText(file_, "[Sound]\nAlarmMode=12\n" + std::string(TIniFile::MaxFileSize, ' '));
    EXPECT_EQ(TIniFile(file_).Value("Sound", "AlarmMode"), std::nullopt) << "just too big";
    EXPECT_EQ(TIniFile(file_).ReadState(), sfsTooLarge);

    // Opening a FIFO with no writer for reading blocks, so the test would hang unless the pipe is
    // recognized as not a regular file.
    const fs::path fifo = folder_.Path() / "fifo.ini"; // nobody ever writes into it
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(TIniFile(fifo).Value("Sound", "AlarmMode"), std::nullopt);
    EXPECT_EQ(TIniFile(fifo).ReadState(), sfsNotAFile);

    // A folder is also sfsNotAFile, while a path that does not exist is sfsMissing.
    EXPECT_EQ(TIniFile(folder_.Path()).Value("Sound", "AlarmMode"), std::nullopt) << "a folder";
    EXPECT_EQ(TIniFile(folder_.Path()).ReadState(), sfsNotAFile);
    const TIniFile missing(folder_.Path() / "missing.ini");
    EXPECT_EQ(missing.Value("Sound", "AlarmMode"), std::nullopt);
    EXPECT_EQ(missing.ReadState(), sfsMissing);

    WriteFileText(file_, "[Sound]\nAlarmMode=12\n");
    EXPECT_EQ(TIniFile(file_).ReadState(), sfsRead);
    // With read access taken away by UnreadableFiles, the load reports sfsUnreadable and keeps the
    // errno EACCES in ReadError.
    const UnreadableFiles unreadable({file_});
    const TIniFile refused(file_);
    EXPECT_EQ(refused.Value("Sound", "AlarmMode"), std::nullopt);
    EXPECT_EQ(refused.ReadState(), sfsUnreadable);
    EXPECT_EQ(refused.ReadError(), EACCES);
}

// UpdateFile creates missing parent folders. Saving through a symbolic link writes its target,
// leaves the link a link, and keeps the target's permission bits.
TEST_F(IniFileTest, SavingCreatesTheFolderAndKeepsPermissionsAndLinks) {
    const fs::path deep = folder_.Path() / "config" / "korvinta" / "korvinta.ini";
    TIniFile created(deep);
    created.WriteBool("Sound", "SoundMode", false);
    created.UpdateFile();
    EXPECT_EQ(ReadFileText(deep), "[Sound]\nSoundMode=0\n");

    WriteFileText(file_, "[Sound]\n");
    // Mode 0640, so a save that produced a new file with other permissions would show here.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = folder_.Path() / "link.ini";
    fs::create_symlink("korvinta.ini", link);
    TIniFile linked(link);
    linked.WriteInteger("Sound", "AlarmMode", 3);
    linked.UpdateFile();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileText(file_), "[Sound]\nAlarmMode=3\n");
    EXPECT_EQ(fs::status(file_).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, AFailedSaveThrowsTheSystemErrorAndLeavesNothingBehind) {
    // EISDIR when the file name is an existing folder; ENOTDIR when a parent in the path is a
    // regular file.
    struct Case {
        const char* what;
        fs::path fileName;
        int error;
    } cases[] = {
        {"the name is a folder", folder_.Path() / "taken", EISDIR},
        {"the folder is a file", file_ / "korvinta.ini", ENOTDIR},
    };
    // "taken" gets a subfolder, so the name is an existing non-empty folder.
    fs::create_directories(folder_.Path() / "taken" / "inside");
    WriteFileText(file_, "[Sound]\nAlarmMode=3\n");
    for (const auto& c : cases) {
        TIniFile file(c.fileName);
        file.WriteInteger("Sound", "AlarmMode", 1);
        try {
            file.UpdateFile();
            // Reached only if UpdateFile returned without throwing.
            ADD_FAILURE() << c.what << ": saved";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error) << c.what << ": " << e.what();
        }
    }
    EXPECT_EQ(ReadFileText(file_), "[Sound]\nAlarmMode=3\n");
    // Only the two names set up beforehand may remain, so no file of a failed save is left behind.
    std::vector<std::string> expected{"korvinta.ini", "taken"};
    auto entries = FolderEntries(folder_.Path());
    // Directory order is unspecified, so the names are sorted before comparing.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, expected);
}

// Saves in a child process that may write only a few bytes per file, so the save breaks off in
// the middle of the new file.
int SaveWithFileSizeLimit(const fs::path& fileName, bool ignoreSizeSignal) {
    // The fork confines the size limit and any SIGXFSZ to the child, so the test process keeps
    // writing freely.
    const pid_t child = ::fork();
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // process.
        if (ignoreSizeSignal) {
            ::signal(SIGXFSZ, SIG_IGN);
        }
        // 16 bytes per file: reading the old file is unaffected, while the new one, holding a
        // 4096-byte value, outgrows the limit.
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TIniFile file(fileName);
        file.WriteString("Connection", "COMPortName", std::string(4096, 'n'));
        // The exit code tells the parent how the save ended: 0 saved, 3 EFBIG, 4 any other system
        // error.
        try {
            file.UpdateFile();
            ::_exit(0);
        } catch (const std::system_error& e) {
            ::_exit(e.code().value() == EFBIG ? 3 : 4);
        }
    }
    // The raw wait status is returned; callers decode it with WIFSIGNALED or WIFEXITED.
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Both ways a save can break off, killed by the signal or refused with EFBIG, must leave the old
// file's bytes as they were.
TEST_F(IniFileTest, AnInterruptedSaveLeavesTheOldFileIntact) {
    const std::string old = "; kept\n[Connection]\nCOMPortName=/dev/ttyUSB0\n";
    WriteFileText(file_, old);

    // Under the default SIGXFSZ action, the child dies by signal partway through writing the new
    // file.
    const int killed = SaveWithFileSizeLimit(file_, false);
    ASSERT_TRUE(WIFSIGNALED(killed));
    EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
    EXPECT_EQ(ReadFileText(file_), old);
    // Cleared before the second run, so the final folder check sees only what that run leaves.
    for (const auto& name : FolderEntries(folder_.Path())) {
        if (name != "korvinta.ini") {
            fs::remove(folder_.Path() / name); // what the killed save left unfinished
        }
    }

    // Here the save sees EFBIG as an error; it must throw, and remove its unfinished file itself,
    // leaving only the old file.
    const int refused = SaveWithFileSizeLimit(file_, true);
    ASSERT_TRUE(WIFEXITED(refused));
    EXPECT_EQ(WEXITSTATUS(refused), 3) << "the save reports EFBIG";
    EXPECT_EQ(ReadFileText(file_), old);
    EXPECT_EQ(FolderEntries(folder_.Path()), std::vector<std::string>{"korvinta.ini"});
}

} // namespace
} // namespace korvinta
