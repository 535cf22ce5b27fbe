/*
 * Finds the alarm sound file. It tries the configured file first, then the installed copy under
 * share, and gives an empty path when neither exists.
 */
#include "gui/AlarmFile.h"

#include <system_error>

namespace korvinta {
namespace {

bool Exists(const std::filesystem::path& file) {
    std::error_code error;
    // An empty path counts as missing. The error_code overload turns a failing check into
    // "missing" instead of an exception.
    return !file.empty() && std::filesystem::exists(file, error);
}

} // namespace

std::filesystem::path ProgramAlarmFile(const std::filesystem::path& programDir) {
    return programDir / "alarm.wav";
}

std::filesystem::path ResolveAlarmFile(const std::filesystem::path& alarmFile,
                                       const std::filesystem::path& programDir) {
    if (Exists(alarmFile)) {
        return alarmFile;
    }
    // Installed as <prefix>/bin/korvinta with its data in <prefix>/share/korvinta.
    const auto installed =
        (programDir / ".." / "share" / "korvinta" / "alarm.wav").lexically_normal();
    if (Exists(installed)) {
        return installed;
    }
    return {};
}

} // namespace korvinta
