// The window's settings file through a start and a shutdown: files in any encoding keep every
// line, a file that cannot be used is never lost, an unreadable one is left alone.

#include "app/SettingsFile.h"

#include "app/WindowsEditorSettings.h"
#include "platform/FileText.h"
#include "platform/TempFolder.h"
#include "platform/UnreadableFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace korvinta {
namespace {

namespace fs = std::filesystem;

// What the window shows at shutdown in every case below.
TConnectionFields ShownFields(std::string port = "/dev/ttyUSB0") {
    // The port is a parameter so that one case can write a name that is not valid UTF-8.
    TConnectionFields fields;
    fields.COMPortName = std::move(port);
    fields.BaudRate = "19200";
    fields.DataBits = "8";
    fields.StopBits = "1";
    fields.ModBusAddress = 7;
    return fields;
}

TProgramSettings ShownSettings() {
    // Only SoundMode differs from the defaults; the other values in SavedFile, such as RefreshTime
    // 20 and AlarmMode 15, are the defaults.
    TProgramSettings settings;
    settings.SoundMode = false;
    return settings;
}

// Every key as a shutdown writes it from ShownFields() and ShownSettings() into an empty file.
std::string SavedFile(const std::string& end, const std::string& port = "/dev/ttyUSB0") {
    // end is the line ending used throughout, and the empty entry gives the blank line between the
    // two sections.
    std::string text;
    for (const std::string& line : std::vector<std::string>{
             "[Connection]", "COMPortName=" + port, "BaudRate=19200", "DataBits=8", "Parity=0",
             "StopBits=1", "ModBusAddress=7", "CommunicationMode=0", "RefreshTime=20",
             "RefreshTimeMeasure=0", "MemoryReadFunction=3", "Host=", "TCPPort=502",
             "NetworkMode=0", "", "[Sound]", "SoundMode=0", "AlarmMode=15"}) {
        text += line + end;
    }
    return text;
}

// Where Save is expected to write: the file itself, the fallback path, or neither.
enum TSavedWhere : std::uint8_t { InPlace, InFallback, Nowhere };

struct FileCase {
    const char* what;
    std::function<void(const fs::path&)> make; // makes the file
    // nullopt where nothing could be read, as after a move aside or when the file is left alone.
    std::optional<std::string> port;           // the port's text as read
    std::optional<std::int64_t> address;       // as read
    // true where no [Sound] section was read, so the default applies.
    bool sound;                                // as read
    std::optional<TSettingsFileNotice::TKind> notice;
    TSavedWhere where;
    std::string written; // the port written at shutdown
    std::string after;   // the saved file
};

TEST(SettingsFile, KeepsEveryLineOfAnyFileAndNeverLosesOne) {
    // A valid file padded with MaxFileSize spaces, so only its size makes it unusable.
    const std::string tooLarge = SavedFile("\n") + std::string(TIniFile::MaxFileSize, ' ');
    // A BOM and a comment come ahead of keys that already match what a save writes, so the
    // expected result is the file unchanged.
    const std::string withBom = "\xEF\xBB\xBF; Порт контроллера\n" + SavedFile("\n");
    // Only the port key, with CR LF endings. The port written equals the text read, so the save
    // keeps that line's bytes and appends the remaining keys and the [Sound] section after it with
    // CR LF.
    const std::string cp1251Value = "[Connection]\r\nCOMPortName=/dev/\xCF\xEE\xF0\xF2\r\n";
    // In the first case the expected text is WindowsEditorSettings up to the CR LF that ends its
    // last Connection line, then the keys listed, then a [Sound] section as the save writes it.
    const FileCase cases[] = {
        {"Windows-1251, CR LF", [&](auto& f) { WriteFileText(f, WindowsEditorSettings); },
         "/dev/ttyUSB0", 7, false, std::nullopt, InPlace, "/dev/ttyUSB0",
         WindowsEditorSettings.substr(0, WindowsEditorSettings.find("\r\n\r\n[Sound]") + 2) +
             "DataBits=8\r\nParity=0\r\nStopBits=1\r\nCommunicationMode=0\r\nRefreshTime=20\r\n"
             "RefreshTimeMeasure=0\r\nMemoryReadFunction=3\r\nHost=\r\nTCPPort=502\r\n"
             "NetworkMode=0\r\n\r\n[Sound]\r\nSoundMode=0\r\n"
             "AlarmMode=15\r\n"},
        {"UTF-8 with a byte order mark", [&](auto& f) { WriteFileText(f, withBom); },
         "/dev/ttyUSB0", 7, false, std::nullopt, InPlace, "/dev/ttyUSB0", withBom},
        {"CR LF", [&](auto& f) { WriteFileText(f, SavedFile("\r\n")); }, "/dev/ttyUSB0", 7, false,
         std::nullopt, InPlace, "/dev/ttyUSB0", SavedFile("\r\n")},
        {"a 0xFF line", [&](auto& f) { WriteFileText(f, "\xFF\n" + SavedFile("\n")); },
         "/dev/ttyUSB0", 7, false, std::nullopt, InPlace, "/dev/ttyUSB0",
         "\xFF\n" + SavedFile("\n")},
        {"a Windows-1251 value shown and kept", [&](auto& f) { WriteFileText(f, cp1251Value); },
         "/dev/Порт", std::nullopt, true, std::nullopt, InPlace, "/dev/Порт",
         cp1251Value + SavedFile("\r\n").substr(SavedFile("\r\n").find("BaudRate"))},
        {"a value with invalid UTF-8 written", [&](auto& f) { WriteFileText(f, SavedFile("\n")); },
         "/dev/ttyUSB0", 7, false, std::nullopt, InPlace, "/dev/tty\xFF\x80",
         SavedFile("\n", "/dev/tty\xFF\x80")},
        {"a file over the limit", [&](auto& f) { WriteFileText(f, tooLarge); }, std::nullopt,
         std::nullopt, true, TSettingsFileNotice::MovedAside, InPlace, "/dev/ttyUSB0",
         SavedFile("\n")},
        {"a FIFO", [](auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, std::nullopt,
         std::nullopt, true, TSettingsFileNotice::MovedAside, InPlace, "/dev/ttyUSB0",
         SavedFile("\n")},
        {"an unreadable file", [&](auto& f) { WriteFileText(f, WindowsEditorSettings); },
         std::nullopt, std::nullopt, true, TSettingsFileNotice::LeftAlone, InFallback,
         "/dev/ttyUSB0", SavedFile("\n")},
        {"an unreadable file and an unreadable fallback",
         [&](auto& f) {
             WriteFileText(f, WindowsEditorSettings);
             // A readable file also stands at the fallback path, so the guard can refuse it and
             // the test can check that it was not overwritten.
             fs::create_directories(f.parent_path() / "config");
             WriteFileText(f.parent_path() / "config" / "korvinta.ini", WindowsEditorSettings);
         },
         std::nullopt, std::nullopt, true, TSettingsFileNotice::LeftAlone, Nowhere, "", ""},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so no file or moved-aside copy reaches the next case.
        const TempFolder folder;
        const fs::path file = folder.Path() / "korvinta.ini";
        const fs::path fallback = folder.Path() / "config" / "korvinta.ini";
        c.make(file);
        // Only cases whose notice is LeftAlone have their file refused.
        const bool unreadable = c.notice == TSettingsFileNotice::LeftAlone;
        std::unique_ptr<TSettingsFile> settings;
        {
            std::vector<fs::path> refusing;
            if (unreadable) {
                refusing.push_back(file);
            }
            if (c.where == Nowhere) {
                refusing.push_back(fallback);
            }
            const UnreadableFiles guard(refusing);
            // Held by pointer because it is built inside the block and used after it.
            settings = std::make_unique<TSettingsFile>(file, fallback);
        }
        const TConnectionSettings read = ReadConnectionSettings(settings->Contents());
        EXPECT_EQ(read.COMPortName, c.port);
        EXPECT_EQ(read.ModBusAddress, c.address);
        EXPECT_EQ(ReadProgramSettings(settings->Contents(), {}).SoundMode, c.sound);

        const auto& notice = settings->Notice();
        // ASSERT, so the notice-> uses below never dereference an empty optional.
        ASSERT_EQ(notice.has_value(), c.notice.has_value());
        // Listed before Save, so only what the constructor did is counted.
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            entries.push_back(entry.path());
        }
        if (c.notice == TSettingsFileNotice::MovedAside) {
            EXPECT_EQ(notice->Kind, TSettingsFileNotice::MovedAside);
            // The copy takes the file's own name plus .bad- and a stamp of eight digits, a dash
            // and six digits, in the same folder.
            EXPECT_TRUE(std::regex_match(notice->Copy.filename().string(),
                                         std::regex(R"(korvinta\.ini\.bad-\d{8}-\d{6})")))
                << notice->Copy;
            EXPECT_EQ(notice->Copy.parent_path(), folder.Path());
            // The too-large case leaves a regular file holding exactly the original bytes; the
            // FIFO case leaves the FIFO itself under the new name.
            if (fs::is_regular_file(notice->Copy)) {
                EXPECT_EQ(ReadFileText(notice->Copy), tooLarge) << "the copy is the file";
            } else {
                EXPECT_TRUE(fs::is_fifo(notice->Copy));
            }
        } else {
            // Without a move aside the folder holds only the file, plus the config folder made
            // beforehand in the Nowhere case.
            EXPECT_EQ(entries.size(), c.where == Nowhere ? 2u : 1u) << "nothing moved aside";
        }
        if (c.notice == TSettingsFileNotice::LeftAlone) {
            EXPECT_EQ(notice->File, file);
            EXPECT_EQ(notice->Reason, "Permission denied");
        }

        // Save writes the port the case gives, which may differ from what was read.
        settings->Save(ShownFields(c.written), ShownSettings());
        switch (c.where) {
        case InPlace:
            EXPECT_EQ(settings->FileName(), file);
            EXPECT_EQ(ReadFileText(file), c.after);
            break;
        case InFallback:
            // Refusing the file sends the save to the fallback, and the notice records where it
            // went.
            EXPECT_EQ(settings->FileName(), fallback);
            EXPECT_EQ(notice->SavedTo, fallback);
            EXPECT_EQ(ReadFileText(fallback), c.after);
            EXPECT_EQ(ReadFileText(file), WindowsEditorSettings) << "left alone";
            break;
        case Nowhere:
            // With both paths refused, nothing is written and neither file changes.
            EXPECT_EQ(settings->FileName(), std::nullopt);
            EXPECT_EQ(notice->SavedTo, std::nullopt);
            EXPECT_EQ(ReadFileText(file), WindowsEditorSettings) << "left alone";
            EXPECT_EQ(ReadFileText(fallback), WindowsEditorSettings) << "left alone";
            break;
        }
    }
}

TEST(SettingsFile, AFileDamagedWhileTheWindowRanIsMovedAsideBeforeTheSave) {
    const TempFolder folder;
    const fs::path file = folder.Path() / "korvinta.ini";
    const TSettingsFile settings(file, folder.Path() / "fallback.ini");
    // The file does not exist at construction, which gives no reason for a notice.
    EXPECT_EQ(settings.Notice(), std::nullopt);
    // The path becomes a FIFO only after construction, so Save itself has to notice it and move it
    // aside.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    settings.Save(ShownFields(), ShownSettings());
    EXPECT_EQ(ReadFileText(file), SavedFile("\n"));
    int fifos = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        fifos += fs::is_fifo(entry.path()) ? 1 : 0;
    }
    // One FIFO remains, the moved-aside one, while the path now holds the written file.
    EXPECT_EQ(fifos, 1);
}

TEST(SettingsFile, AFileThatBecameUnreadableIsNeverReplaced) {
    const TempFolder folder;
    const fs::path file = folder.Path() / "korvinta.ini";
    WriteFileText(file, WindowsEditorSettings);
    const TSettingsFile settings(file, folder.Path() / "fallback.ini");
    // The file is made unreadable after a clean start, so only Save meets the refusal.
    const UnreadableFiles unreadable({file});
    try {
        // Save must throw instead of writing; reaching the next line is a failure.
        settings.Save(ShownFields(), ShownSettings());
        ADD_FAILURE() << "saved over an unreadable file";
    } catch (const std::system_error& error) {
        // The error carries the refusal's EACCES.
        EXPECT_EQ(error.code().value(), EACCES) << error.what();
    }
}

TEST(SettingsFile, AFolderOfThatNameIsLeftAlone) {
    const TempFolder folder;
    const fs::path file = folder.Path() / "korvinta.ini";
    const fs::path fallback = folder.Path() / "config" / "korvinta.ini";
    // A directory with something inside stands where the file should be.
    fs::create_directories(file / "inside");
    const TSettingsFile settings(file, fallback);
    ASSERT_TRUE(settings.Notice());
    EXPECT_EQ(
        *settings.Notice(),
        (TSettingsFileNotice{TSettingsFileNotice::LeftAlone, file, "это папка", {}, fallback}));
    settings.Save(ShownFields(), ShownSettings());
    // The folder and its contents survive the save, and the fallback gets a full file.
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_EQ(ReadFileText(fallback), SavedFile("\n"));
}

TEST(SettingsFile, TellsTheOperatorInRussianNamingTheCopy) {
    struct Case {
        TSettingsFileNotice notice;
        std::string text;
        std::string tip;
    } cases[] = {
        {{TSettingsFileNotice::MovedAside, "/d/korvinta.ini", "больше 1 МБ",
          "/d/korvinta.ini.bad-20250102-030405", "/d/korvinta.ini"},
         "Файл настроек не прочитан (больше 1 МБ) и сохранён как "
         "korvinta.ini.bad-20250102-030405; настройки — по умолчанию",
         "\nКопия: /d/korvinta.ini.bad-20250102-030405"},
        {{TSettingsFileNotice::LeftAlone,
          "/d/korvinta.ini",
          "Permission denied",
          {},
          "/h/.config/korvinta/korvinta.ini"},
         "Файл настроек не прочитан (Permission denied) и оставлен как есть; настройки будут "
         "сохранены в /h/.config/korvinta/korvinta.ini",
         "\nФайл: /d/korvinta.ini"},
        {{TSettingsFileNotice::LeftAlone, "/d/korvinta.ini", "Permission denied", {}, std::nullopt},
         "Файл настроек не прочитан (Permission denied) и оставлен как есть; настройки не будут "
         "сохранены",
         "\nФайл: /d/korvinta.ini"},
    };
    // The text names only the copy's file name, and a SavedTo of nullopt changes its ending to say
    // that nothing will be saved.
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsFileNoticeText(c.notice), c.text);
        // The tip is the text followed by a line with a full path: the copy for MovedAside, the
        // file for LeftAlone.
        EXPECT_EQ(SettingsFileNoticeTip(c.notice), c.text + c.tip);
    }
}

} // namespace
} // namespace korvinta
