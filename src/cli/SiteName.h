#pragma once

#include <string>

namespace korvinta {

// The name for --site (telemetry/SiteName.h says which names are taken); raises
// std::invalid_argument with a message for the user otherwise.
std::string SiteNameArgument(const std::string& text);

} // namespace korvinta
