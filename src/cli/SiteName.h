#pragma once

#include <string>
#include <string_view>

namespace korvinta {

// A site's name becomes part of MQTT topics, metric labels, the systemd instance and the name of
// its state folder, so it is held to what all of them take as it stands: ASCII letters, digits,
// '-', '_' and '.', 1 to 64 characters, and neither "." nor "..", which lead out of a folder.
constexpr std::size_t MaxSiteNameLength = 64;

bool ValidSiteName(std::string_view name);

// The name for --site; raises std::invalid_argument with a message for the user otherwise.
std::string SiteNameArgument(const std::string& text);

} // namespace korvinta
