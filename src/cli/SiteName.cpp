#include "cli/SiteName.h"

#include "platform/CommandLine.h"

#include <algorithm>

namespace korvinta {
namespace {

bool SiteCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

} // namespace

bool ValidSiteName(std::string_view name) {
    return !name.empty() && name.size() <= MaxSiteNameLength && name != "." && name != ".." &&
           std::all_of(name.begin(), name.end(), SiteCharacter);
}

std::string SiteNameArgument(const std::string& text) {
    if (!ValidSiteName(text)) {
        TCommandLine::Refuse(
            "--site takes 1 to 64 letters, digits, '-', '_' or '.' (not . or ..), not '" + text +
            "'");
    }
    return text;
}

} // namespace korvinta
