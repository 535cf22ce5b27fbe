#pragma once

// A settings file in the Windows INI format, kept in memory between reading and saving.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvinta {

// Section and key names compare without regard to ASCII case; with repeated sections or keys the
// first one counts, as on Windows. Every other line of the file (comments, unknown keys and
// sections, blank lines) and the order of all lines are kept. A key that changes is rewritten in
// place; a new key goes after the last line of its section, a new section at the end of the file.
class TIniFile {
public:
    // Reads the file. A file that is missing, unreadable, not a regular file, larger than
    // MaxFileSize or not UTF-8 text (NUL bytes included) reads as empty: every read gives its
    // default, and saving replaces it.
    explicit TIniFile(std::filesystem::path fileName);

    static constexpr std::uintmax_t MaxFileSize = 1024 * 1024;

    const std::filesystem::path& FileName() const { return fileName_; }

    // The value of a key, trimmed of surrounding blanks; nothing when the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view ident) const;

    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view defaultValue) const;
    // A decimal integer with an optional sign; nothing for anything else or a missing key.
    std::optional<std::int64_t> IntegerValue(std::string_view section,
                                             std::string_view ident) const;

    std::int64_t ReadInteger(std::string_view section, std::string_view ident,
                             std::int64_t defaultValue) const;
    // True when the value starts with "1"; an empty value or a missing key gives the default.
    bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const;

    // Line breaks and NUL characters in a value become spaces, so a value can never add lines.
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, std::int64_t value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);

    // Saves the file without ever leaving a half-written one: the text goes to a temporary file
    // in the same folder, which is flushed to disk and renamed over the old file. A link is
    // followed and its target replaced. A missing folder is created. Throws std::system_error
    // with the system's error code when the file cannot be saved; the old file is then intact.
    void UpdateFile() const;

private:
    struct TKeyPlace;
    TKeyPlace Find(std::string_view section, std::string_view ident) const;
    std::string Text() const;

    std::filesystem::path fileName_;
    std::vector<std::string> lines_;
    std::string lineBreak_ = "\n";
    bool byteOrderMark_ = false;
};

} // namespace korvinta
