#pragma once

#include <cstddef>
#include <string_view>

namespace korvinta {

// A site's name as it goes into MQTT topics, metric labels and the store's default folder:
// 1 to 64 ASCII letters, digits, '-', '_' and '.', and neither "." nor "..", which as a folder
// name would lead out of the site's own.
constexpr std::size_t MaxSiteNameLength = 64;

bool IsSiteName(std::string_view name);

} // namespace korvinta
