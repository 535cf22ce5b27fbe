/*
 * Checks a --site value with IsSiteName and returns it unchanged, or refuses it with a message
 * that quotes the text.
 */
#include "cli/SiteName.h"

#include "platform/CommandLine.h"
#include "telemetry/SiteName.h"

namespace korvinta {

std::string SiteNameArgument(const std::string& text) {
    if (!IsSiteName(text)) {
        TCommandLine::Refuse(
            "--site takes 1 to 64 letters, digits, '-', '_' or '.' (not . or ..), not '" + text +
            "'");
    }
    return text;
}

} // namespace korvinta
