// libFuzzer entry: arbitrary bytes as korvinta-poll's settings file (--config), merged with a
// command line and parsed as the program does.
//
// Promises: the file is either refused as a usage error or turned into options; the command
// line's own options override the file's; --config never reaches the options; the merged
// options are either taken or refused as a usage error, nothing else.

#include "RunFile.h"
#include "Verdict.h"
#include "cli/PollConfig.h"
#include "cli/PollOptions.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Check(const std::uint8_t* data, std::size_t size, const std::string& path) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<std::string> commandLine{"--config", path, "--port", "p", "--cycles", "3"};
    std::vector<std::string> merged;
    try {
        merged = korvinta::WithConfigFile(commandLine);
    } catch (const std::invalid_argument&) {
        return {}; // refused with a message for the user
    } catch (const std::exception& error) {
        return std::string("reading the file raised other than a usage error: ") + error.what();
    }
    for (const std::string& argument : merged) {
        if (argument == "--config" || argument.starts_with("--config=")) {
            return "--config reached the options: " + argument;
        }
    }
    const auto fromFile = merged.end() - 4;
    if (!std::equal(fromFile, merged.end(), commandLine.begin() + 2)) {
        return "the command line's own options are not last";
    }
    for (auto it = merged.begin(); it != fromFile; ++it) {
        if (!it->starts_with("--") || it->find('=') == std::string::npos) {
            return "a file setting is not an option with a value: " + *it;
        }
        if (it->starts_with("--port=") || it->starts_with("--cycles=")) {
            return "a file setting the command line gives was kept: " + *it;
        }
    }
    try {
        const korvinta::PollOptions options = korvinta::PollOptions::Parse(merged);
        if (options.Port != "p" || options.Cycles != 3) {
            return "the command line did not override the file";
        }
    } catch (const std::invalid_argument&) {
        // a setting the options refuse, with a message for the user
    } catch (const std::exception& error) {
        return std::string("parsing raised other than a usage error: ") + error.what();
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const korvinta::TRunFile file("korvinta-poll-config-fuzz");
    return korvinta::FuzzVerdict(Check(data, size, file.Path().string()));
}
