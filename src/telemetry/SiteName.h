#pragma once

#include <string_view>

namespace korvinta {

// A site's name as it goes into MQTT topics, metric labels and the store's default folder:
// 1 to 64 ASCII letters, digits, '-', '_' and '.', and neither "." nor "..", which as a folder
// name would lead out of the site's own.
bool IsSiteName(std::string_view name);

} // namespace korvinta
