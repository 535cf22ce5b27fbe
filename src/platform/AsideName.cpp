/*
 * Names a side copy of a file from its path, two suffixes and the local time, and counts upward
 * until the name is free.
 */
#include "platform/AsideName.h"

#include <ctime>
#include <string>

namespace korvinta {

namespace fs = std::filesystem;

fs::path AsideName(const fs::path& file, std::string_view before, std::string_view after) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stem = file.string() + std::string(before) + stamp;
    fs::path aside = stem + std::string(after);
    // symlink_status does not follow links, so a dangling link still blocks its name.
    for (int n = 2; fs::exists(fs::symlink_status(aside)); ++n) {
        aside = stem + "-" + std::to_string(n) + std::string(after);
    }
    return aside;
}

} // namespace korvinta
