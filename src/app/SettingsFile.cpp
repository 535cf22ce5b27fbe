/*
 * Opens the window's settings file, choosing between a preferred path and a fallback, and saves
 * into the chosen file without destroying any file it cannot use. The constructor reads the
 * preferred file through Take. Take classifies the file as usable, unreadable, a folder or
 * damaged, moves a damaged one aside, and records the first trouble as the notice. The fallback is
 * read only when the preferred file is not usable. fileName_ is set only for a usable file, and it
 * is the path Save writes to. The notice texts are built from the recorded notice.
 */
#include "app/SettingsFile.h"

#include "platform/AsideName.h"

#include <cstring>
#include <system_error>
#include <utility>

namespace korvinta {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const TIniFile& file) {
    // sfsNotAFile covers folders as well as FIFOs and devices; only a real directory at the path
    // counts as a folder here.
    return file.ReadState() == sfsNotAFile && fs::is_directory(file.FileName());
}

// A folder is not damaged: nothing can be saved over it, so it is never lost.
bool Damaged(const TIniFile& file) {
    return file.ReadState() == sfsTooLarge || (file.ReadState() == sfsNotAFile && !IsFolder(file));
}

std::string DamageText(const TIniFile& file) {
    return file.ReadState() == sfsTooLarge ? "больше 1 МБ" : "это не обычный файл";
}

// Moves a damaged file aside as "<file>.bad-YYYYMMDD-HHMMSS" (a link itself, never its target).
fs::path MoveAside(const fs::path& file) {
    const fs::path copy = AsideName(file, ".bad-", "");
    // fs::rename reports failure as fs::filesystem_error, a std::system_error. Take catches it,
    // while Save lets it reach its caller.
    fs::rename(file, copy);
    return copy;
}

} // namespace

std::string SettingsFileNoticeText(const TSettingsFileNotice& notice) {
    const std::string unread = "Файл настроек не прочитан (" + notice.Reason + ")";
    if (notice.Kind == TSettingsFileNotice::MovedAside) {
        return unread + " и сохранён как " + notice.Copy.filename().string() +
               "; настройки — по умолчанию";
    }
    if (notice.SavedTo) {
        return unread + " и оставлен как есть; настройки будут сохранены в " +
               notice.SavedTo->string();
    }
    return unread + " и оставлен как есть; настройки не будут сохранены";
}

std::string SettingsFileNoticeTip(const TSettingsFileNotice& notice) {
    if (notice.Kind == TSettingsFileNotice::MovedAside) {
        return SettingsFileNoticeText(notice) + "\nКопия: " + notice.Copy.string();
    }
    return SettingsFileNoticeText(notice) + "\nФайл: " + notice.File.string();
}

TSettingsFile::TSettingsFile(fs::path preferred, fs::path fallback)
    : contents_(std::move(preferred)) {
    // When the preferred path already is the fallback, it is not read a second time.
    if (Take() || fallback == contents_.FileName()) {
        return;
    }
    // Replacing contents_ drops what came from the unusable preferred file, so Contents() then
    // holds the fallback's settings or nothing.
    contents_ = TIniFile(std::move(fallback));
    Take();
}

bool TSettingsFile::Take() {
    const fs::path file = contents_.FileName();
    TSettingsFileNotice notice{TSettingsFileNotice::LeftAlone, file, {}, {}, std::nullopt};
    // An unreadable file is only reported, with the system's error text; it is never moved or
    // saved over.
    if (contents_.ReadState() == sfsUnreadable) {
        notice.Reason = std::strerror(contents_.ReadError());
    } else if (IsFolder(contents_)) {
        notice.Reason = "это папка";
    } else if (Damaged(contents_)) {
        notice.Reason = DamageText(contents_);
        try {
            notice.Copy = MoveAside(file);
            notice.Kind = TSettingsFileNotice::MovedAside;
        } catch (const fs::filesystem_error& error) {
            // When the move fails, the file stays where it is and Kind stays LeftAlone. Take then
            // returns false and the fallback is tried.
            notice.Reason += ": " + error.code().message();
        }
    }
    // A damaged file that was moved aside leaves its path free, so the settings can be saved
    // there.
    const bool usable = notice.Reason.empty() || notice.Kind == TSettingsFileNotice::MovedAside;
    if (!notice.Reason.empty() && !notice_) { // the first file's trouble is the one told
        notice_ = std::move(notice);
    }
    if (usable) {
        fileName_ = file;
        if (notice_) {
            // When the fallback takes the settings, the notice still describes the preferred file,
            // but SavedTo names the fallback.
            notice_->SavedTo = file;
        }
    }
    return usable;
}

void TSettingsFile::Save(const TConnectionFields& fields, const TProgramSettings& settings) const {
    // With no usable file, Save returns without saving and without an error.
    if (!fileName_) {
        return;
    }
    TIniFile file(*fileName_);
    if (file.ReadState() == sfsUnreadable) {
        throw std::system_error(file.ReadError(), std::generic_category(), fileName_->string());
    }
    // The file is checked again because it may have been replaced since construction, for example
    // by a FIFO.
    if (Damaged(file)) {
        MoveAside(*fileName_);
    }
    WriteSettings(file, fields, settings);
    file.UpdateFile();
}

} // namespace korvinta
