#include "sim/SimOptions.h"

#include "sim/NumberText.h"

#include <stdexcept>

namespace korvinta {

namespace {

constexpr double MaxSpeed = 100000;
constexpr std::int64_t MaxReplyDelay = 60000;
constexpr std::int64_t MaxBaud = 4000000;
constexpr std::int64_t MaxRtuStation = 247;
constexpr std::int64_t MaxAsciiAddress = 98;

[[noreturn]] void Refuse(const std::string& message) {
    throw std::invalid_argument(message);
}

std::int64_t Integer(const std::string& option, const std::string& text, std::int64_t min,
                     std::int64_t max) {
    const auto value = ParseInteger(text, min, max);
    if (!value) {
        Refuse(option + " expects a whole number from " + std::to_string(min) + " to " +
               std::to_string(max) + ", not '" + text + "'");
    }
    return *value;
}

} // namespace

SimOptions SimOptions::Parse(const std::vector<std::string>& arguments) {
    SimOptions options;
    bool addressGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::string value;
        bool inlineValue = false;
        if (const std::size_t equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
            inlineValue = true;
        }
        const auto next = [&]() -> const std::string& {
            if (!inlineValue) {
                if (i + 1 >= arguments.size()) {
                    Refuse(option + " needs a value");
                }
                value = arguments[++i];
            }
            return value;
        };
        if (option == "--verbose" || option == "--help" || option == "-h") {
            if (inlineValue) {
                Refuse(option + " takes no value");
            }
            (option == "--verbose" ? options.verbose : options.help) = true;
        } else if (option == "--link") {
            options.link = next();
            if (options.link.empty()) {
                Refuse("--link needs a path");
            }
        } else if (option == "--mode") {
            const std::string& mode = next();
            if (mode != "rtu" && mode != "ascii") {
                Refuse("--mode is rtu or ascii, not '" + mode + "'");
            }
            options.mode = mode == "rtu" ? smRtu : smAscii;
        } else if (option == "--address") {
            options.address = static_cast<std::uint8_t>(Integer(option, next(), 1, MaxRtuStation));
            addressGiven = true;
        } else if (option == "--conditioners") {
            options.conditioners = static_cast<int>(Integer(option, next(), 0, 9));
        } else if (option == "--speed") {
            const auto speed = ParseDecimal(next(), 0, MaxSpeed);
            if (!speed) {
                Refuse("--speed expects a factor from 0 to 100000, not '" + value + "'");
            }
            options.speed = *speed;
        } else if (option == "--reply-delay") {
            options.replyDelay =
                std::chrono::milliseconds(Integer(option, next(), 0, MaxReplyDelay));
        } else if (option == "--baud") {
            options.baud = static_cast<unsigned>(Integer(option, next(), 0, MaxBaud));
        } else if (option == "--set") {
            const std::string& setting = next();
            const std::size_t equals = setting.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == setting.size()) {
                Refuse("--set expects REGISTER=VALUE, not '" + setting + "'");
            }
            options.settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else {
            Refuse("unknown argument '" + arguments[i] + "'");
        }
    }
    if (addressGiven && options.mode == smAscii && options.address > MaxAsciiAddress) {
        Refuse("--address in ascii mode is 1 to 98");
    }
    return options;
}

const char* SimOptions::Usage() {
    return "usage: korvinta-sim [--link PATH] [--mode rtu|ascii] [--address N]\n"
           "                    [--conditioners N] [--speed FACTOR] [--reply-delay MS]\n"
           "                    [--baud B] [--set REGISTER=VALUE]... [--verbose]\n"
           "Simulates the controller on a pseudo-terminal; commands on stdin:\n"
           "  set REGISTER VALUE | silent on|off | garble on|off | quit\n";
}

} // namespace korvinta
