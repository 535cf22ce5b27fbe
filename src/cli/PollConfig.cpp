/*
 * Merges a settings file into the argument list. WithConfigFile takes out the single --config
 * option and records every other option's name; FileArguments then reads the file's [Poll] section
 * and turns each key not already on the command line into "--key=value". The file's arguments go
 * first and the command line's follow, so PollOptions::Parse checks one list. An unreadable file,
 * stray lines, a missing section or a nested --config is refused through TCommandLine::Refuse.
 */
#include "cli/PollConfig.h"

#include "platform/CommandLine.h"
#include "platform/IniFile.h"

#include <cstring>
#include <set>

namespace korvinta {
namespace {

constexpr const char* ConfigOption = "--config";
constexpr const char* Section = "Poll";

// The name of an option as written ("--period" of "--period=5"); empty for a value.
std::string OptionName(const std::string& argument) {
    // "--period=5" gives "--period", and "--period" alone gives itself because find returns npos;
    // a plain value gives an empty name, which no file key can match, since each one becomes "--"
    // followed by the key.
    return argument.starts_with("--") ? argument.substr(0, argument.find('=')) : std::string();
}

std::vector<std::string> FileArguments(const std::string& fileName,
                                       const std::set<std::string>& overridden) {
    const TIniFile file(fileName);
    // Each refusing case raises, so none falls through into the next, and only sfsRead goes on to
    // the checks below.
    switch (file.ReadState()) {
    case sfsRead:
        break;
    case sfsMissing:
        TCommandLine::Refuse("--config " + fileName + ": no such file");
    case sfsUnreadable:
        TCommandLine::Refuse("--config " + fileName + ": " + std::strerror(file.ReadError()));
    case sfsNotAFile:
        TCommandLine::Refuse("--config " + fileName + ": not a regular file");
    case sfsTooLarge:
        TCommandLine::Refuse("--config " + fileName + ": larger than a settings file can be");
    }
    // Only the first stray line is named, even when there are several.
    if (const std::vector<std::size_t> stray = file.StrayLines(); !stray.empty()) {
        TCommandLine::Refuse("--config " + fileName + ": line " + std::to_string(stray.front()) +
                             " is no setting (expected [Poll] and KEY = VALUE lines)");
    }
    const auto values = file.SectionValues(Section);
    if (!values) {
        TCommandLine::Refuse("--config " + fileName + ": no section [Poll]");
    }
    std::vector<std::string> arguments;
    for (const auto& [key, value] : *values) {
        const std::string option = "--" + key;
        if (option == ConfigOption) {
            TCommandLine::Refuse("--config " + fileName + ": a settings file names no other");
        }
        // A key the command line also gives is dropped here rather than overridden later, so
        // "period = 5" in the file with "--period 10" on the command line leaves only "--period
        // 10", wherever it stood.
        if (!overridden.contains(option)) {
            arguments.push_back(option + "=" + value);
        }
    }
    return arguments;
}

} // namespace

std::vector<std::string> WithConfigFile(const std::vector<std::string>& arguments) {
    std::vector<std::string> rest;
    std::optional<std::string> fileName;
    std::set<std::string> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string name = OptionName(arguments[i]);
        if (name != ConfigOption) {
            given.insert(name);
            rest.push_back(arguments[i]);
            continue;
        }
        if (fileName) {
            TCommandLine::Refuse("--config is given once");
        }
        // "--config=FILE" takes the text after '='; "--config FILE" takes the next argument, and
        // ++i keeps it out of rest.
        if (arguments[i].size() > name.size()) {
            fileName = arguments[i].substr(name.size() + 1);
        } else if (i + 1 < arguments.size()) {
            fileName = arguments[++i];
        } else {
            TCommandLine::Refuse("--config needs a value");
        }
    }
    // Without --config the arguments come back unchanged, in their own order.
    if (!fileName) {
        return arguments;
    }
    std::vector<std::string> merged = FileArguments(*fileName, given);
    merged.insert(merged.end(), rest.begin(), rest.end());
    return merged;
}

} // namespace korvinta
