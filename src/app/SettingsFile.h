#pragma once

// The window's settings file, so that no settings file is ever lost: one that cannot be used at
// all (too large, a FIFO or device) is moved aside before anything is saved over it; one that
// cannot be read, or a folder of that name, is left alone and the settings go to the user's own
// file instead.

#include "app/ProgramSettings.h"
#include "platform/IniFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvinta {

// What the operator is told, once, about a settings file that could not be used.
struct TSettingsFileNotice {
    enum TKind : std::uint8_t { MovedAside, LeftAlone };
    TKind Kind = MovedAside;
    std::filesystem::path File; // the file that could not be used
    std::string Reason;         // what is wrong with it, or the system's reason
    std::filesystem::path Copy; // MovedAside: where the file is now
    // Where the settings are saved instead; nothing when no file can take them this time.
    std::optional<std::filesystem::path> SavedTo;

    bool operator==(const TSettingsFileNotice&) const = default;
};

// The status bar's text.
std::string SettingsFileNoticeText(const TSettingsFileNotice& notice);
// The status bar's tooltip: the text and the file it is about, the copy when there is one.
std::string SettingsFileNoticeTip(const TSettingsFileNotice& notice);

// Reads on construction, saves on Save; used on one thread.
class TSettingsFile {
public:
    // Reads `preferred`; when that cannot be used, `fallback` (the user's own settings file).
    TSettingsFile(std::filesystem::path preferred, std::filesystem::path fallback);

    // Where the settings are saved; nothing when no file could take them without losing one.
    const std::optional<std::filesystem::path>& FileName() const { return fileName_; }
    // The settings as read (empty when no file was usable).
    const TIniFile& Contents() const { return contents_; }
    const std::optional<TSettingsFileNotice>& Notice() const { return notice_; }

    // Reads the file again, so what others changed in it since is kept, writes the settings into
    // it and saves it. A file that became unusable since is moved aside first; an unreadable one
    // is never replaced. Errors raise std::system_error with the system's reason.
    void Save(const TConnectionFields& fields, const TProgramSettings& settings) const;

private:
    // Whether contents_ is usable, once a damaged file is moved aside.
    bool Take();

    std::optional<std::filesystem::path> fileName_;
    TIniFile contents_;
    std::optional<TSettingsFileNotice> notice_;
};

} // namespace korvinta
