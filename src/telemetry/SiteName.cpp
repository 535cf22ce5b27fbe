/*
 * Checks a site name's length and each character against the ASCII set allowed in topics and
 * labels, and rejects the two dot-only names.
 */
#include "telemetry/SiteName.h"

#include <algorithm>

namespace korvinta {

bool IsSiteName(std::string_view name) {
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    };
    return !name.empty() && name.size() <= MaxSiteNameLength && name != "." && name != ".." &&
           std::all_of(name.begin(), name.end(), allowed);
}

} // namespace korvinta
