#pragma once

// Names for a damaged file kept beside itself, so the user can still look at it.

#include <filesystem>
#include <string_view>

namespace korvinta {

// "<file><before><local date-time YYYYMMDD-HHMMSS><after>", numbered ("-2", "-3", ...) after the
// date-time when that name is taken (a dangling link counts as taken).
std::filesystem::path AsideName(const std::filesystem::path& file, std::string_view before,
                                std::string_view after);

} // namespace korvinta
