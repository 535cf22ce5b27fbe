#pragma once

// A settings file in the Windows INI format, kept in memory between reading and saving.

#include "platform/FileContents.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvinta {

// Section and key names compare without regard to ASCII case; with repeated sections or keys the
// first one counts, as on Windows. Every line of the file is kept byte for byte with its own
// line end, whatever its encoding (settings files of Windows programs are in Windows-1251), and
// the order of all lines is kept; only section and key names need to be ASCII to be found. A key
// that changes is rewritten in place; a new key goes after the last line of its section, a new
// section at the end of the file, both with the file's first line end.
class TIniFile {
public:
    // Reads the file. A file that is missing, unreadable, not a regular file or larger than
    // MaxFileSize reads as empty (every read gives its default); ReadState tells which.
    explicit TIniFile(std::filesystem::path fileName);

    static constexpr std::uintmax_t MaxFileSize = 1024 * 1024;

    const std::filesystem::path& FileName() const { return fileName_; }
    TSmallFileState ReadState() const { return readState_; }
    // The system's error number when the file was unreadable.
    int ReadError() const { return readError_; }

    // The value of a key as bytes, trimmed of surrounding blanks and, as on Windows, of one pair
    // of quotes around it; nothing when the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view ident) const;
    // The value as UTF-8 text for showing: a value that is not UTF-8 is read as Windows-1251.
    std::optional<std::string> Text(std::string_view section, std::string_view ident) const;

    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view defaultValue) const;
    // A decimal integer with an optional sign; nothing for anything else or a missing key.
    std::optional<std::int64_t> IntegerValue(std::string_view section,
                                             std::string_view ident) const;

    std::int64_t ReadInteger(std::string_view section, std::string_view ident,
                             std::int64_t defaultValue) const;
    // True when the value starts with "1"; an empty value or a missing key gives the default.
    bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const;

    // Every key line of the first section of that name, in the file's order, repeats included,
    // each with its value as Value gives it; nothing when the section is missing.
    std::optional<std::vector<std::pair<std::string, std::string>>>
    SectionValues(std::string_view section) const;
    // The numbers (from 1) of the lines that are neither a section, a key, a comment nor blank:
    // what a reader that takes the file as settings cannot make sense of.
    std::vector<std::size_t> StrayLines() const;

    // Value reads back exactly these bytes, except that line breaks and NUL characters become
    // spaces, so a value can never add lines (blanks or quotes at its ends are kept by quoting
    // it). A key that already holds the value keeps its line as it is.
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    // A text (UTF-8) shown to the user and perhaps changed: when the key's value already shows as
    // this text, its line is kept as it is (a Windows-1251 value keeps its bytes).
    void WriteText(std::string_view section, std::string_view ident, std::string_view text);
    void WriteInteger(std::string_view section, std::string_view ident, std::int64_t value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);

    // Saves the file without ever leaving a half-written one: the text goes to a temporary file
    // in the same folder, which is flushed to disk and renamed over the old file. A link is
    // followed and its target replaced. A missing folder is created. Throws std::system_error
    // with the system's error code when the file cannot be saved; the old file is then intact.
    void UpdateFile() const;

private:
    struct TLine {
        std::string Text;
        std::string End; // "\n", "\r\n"; at the end of the file also "" or "\r"
    };
    struct TKeyPlace;
    TKeyPlace Find(std::string_view section, std::string_view ident) const;
    void Insert(std::size_t index, std::string text);
    std::string Contents() const;

    std::filesystem::path fileName_;
    TSmallFileState readState_ = sfsMissing;
    int readError_ = 0;
    std::vector<TLine> lines_;
    std::string lineBreak_ = "\n";
    bool byteOrderMark_ = false;
};

} // namespace korvinta
