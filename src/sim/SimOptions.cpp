#include "sim/SimOptions.h"

#include "platform/CommandLine.h"
#include "sim/NumberText.h"

namespace korvinta {

namespace {

constexpr double MaxSpeed = 100000;
constexpr std::int64_t MaxReplyDelay = 60000;
constexpr std::int64_t MaxBaud = 4000000;
constexpr std::int64_t MaxRtuStation = 247;
constexpr std::int64_t MaxAsciiAddress = 98;

} // namespace

SimOptions SimOptions::Parse(const std::vector<std::string>& arguments) {
    SimOptions options;
    bool addressGiven = false;
    TCommandLine line(arguments);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--verbose" || option == "--help" || option == "-h") {
            line.NoValue();
            (option == "--verbose" ? options.verbose : options.help) = true;
        } else if (option == "--strict-baud") {
            line.NoValue();
            options.strictBaud = true;
        } else if (option == "--link") {
            options.link = line.Value();
            if (options.link.empty()) {
                TCommandLine::Refuse("--link needs a path");
            }
        } else if (option == "--mode") {
            const std::string& mode = line.Value();
            if (mode != "rtu" && mode != "ascii") {
                TCommandLine::Refuse("--mode is rtu or ascii, not '" + mode + "'");
            }
            options.mode = mode == "rtu" ? smRtu : smAscii;
        } else if (option == "--address") {
            options.address = static_cast<std::uint8_t>(line.Integer(1, MaxRtuStation));
            addressGiven = true;
        } else if (option == "--conditioners") {
            options.conditioners = static_cast<int>(line.Integer(0, 9));
        } else if (option == "--speed") {
            const auto speed = ParseDecimal(line.Value(), 0, MaxSpeed);
            if (!speed) {
                TCommandLine::Refuse("--speed expects a factor from 0 to 100000, not '" +
                                     line.Value() + "'");
            }
            options.speed = *speed;
        } else if (option == "--reply-delay") {
            options.replyDelay = std::chrono::milliseconds(line.Integer(0, MaxReplyDelay));
        } else if (option == "--baud") {
            options.baud = static_cast<unsigned>(line.Integer(0, MaxBaud));
        } else if (option == "--set") {
            const std::string& setting = line.Value();
            const std::size_t equals = setting.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == setting.size()) {
                TCommandLine::Refuse("--set expects REGISTER=VALUE, not '" + setting + "'");
            }
            options.settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else {
            TCommandLine::Refuse("unknown argument '" + line.Argument() + "'");
        }
    }
    if (options.strictBaud && options.baud == 0) {
        TCommandLine::Refuse("--strict-baud needs --baud");
    }
    if (addressGiven && options.mode == smAscii && options.address > MaxAsciiAddress) {
        TCommandLine::Refuse("--address in ascii mode is 1 to 98");
    }
    return options;
}

const char* SimOptions::Usage() {
    return "usage: korvinta-sim [--link PATH] [--mode rtu|ascii] [--address N]\n"
           "                    [--conditioners N] [--speed FACTOR] [--reply-delay MS]\n"
           "                    [--baud B [--strict-baud]] [--set REGISTER=VALUE]... [--verbose]\n"
           "Simulates the controller on a pseudo-terminal; with --strict-baud it answers only\n"
           "while the master has set the line to the --baud speed. Commands on stdin:\n"
           "  set REGISTER VALUE | silent on|off | garble on|off | exception REGISTER CODE |\n"
           "  exception off | quit\n";
}

} // namespace korvinta
