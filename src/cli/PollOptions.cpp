#include "cli/PollOptions.h"

#include <array>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

namespace korvinta {
namespace {

constexpr std::int64_t MaxStation = 247;
constexpr std::int64_t MaxWriteReadDelay = 60000;
constexpr std::int64_t AllAlarms = 1023;

// The speeds of TSerialBaudRate, in its order.
constexpr std::array<std::int64_t, 11> BaudRates = {110,  300,   600,   1200,  2400,  4800,
                                                    9600, 19200, 38400, 57600, 115200};

[[noreturn]] void Refuse(const std::string& message) {
    throw std::invalid_argument(message);
}

std::int64_t Integer(const std::string& option, const std::string& text, std::int64_t min,
                     std::int64_t max) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || next != end || value < min || value > max) {
        Refuse(option + " expects a whole number from " + std::to_string(min) + " to " +
               std::to_string(max) + ", not '" + text + "'");
    }
    return value;
}

TSerialBaudRate ParseBaudRate(const std::string& text) {
    for (std::size_t i = 0; i < BaudRates.size(); ++i) {
        if (text == std::to_string(BaudRates[i])) {
            return static_cast<TSerialBaudRate>(i);
        }
    }
    Refuse("--baud is one of 110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, "
           "115200, not '" +
           text + "'");
}

RegisterWrite ParseWrite(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        Refuse("--write expects REGISTER=VALUE, not '" + text + "'");
    }
    return {
        static_cast<std::uint16_t>(Integer("--write REGISTER", text.substr(0, equals), 0, 0xFFFF)),
        static_cast<std::int32_t>(
            Integer("--write VALUE", text.substr(equals + 1), -0x8000, 0xFFFF))};
}

} // namespace

PollOptions PollOptions::Parse(const std::vector<std::string>& arguments) {
    PollOptions options;
    bool portGiven = false;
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
        if (option == "--help" || option == "-h") {
            if (inlineValue) {
                Refuse(option + " takes no value");
            }
            options.Help = true;
        } else if (option == "--port") {
            options.Port = next();
            if (options.Port.empty()) {
                Refuse("--port needs a path");
            }
            portGiven = true;
        } else if (option == "--baud") {
            options.BaudRate = ParseBaudRate(next());
        } else if (option == "--data-bits") {
            options.DataBits = static_cast<TSerialDataBits>(Integer(option, next(), 5, 8) - 5);
        } else if (option == "--stop-bits") {
            options.StopBits = static_cast<TSerialStopBits>(Integer(option, next(), 1, 2) - 1);
        } else if (option == "--address") {
            options.Address = static_cast<std::uint32_t>(Integer(option, next(), 1, MaxStation));
        } else if (option == "--mode") {
            const std::string& mode = next();
            if (mode != "rtu" && mode != "ascii") {
                Refuse("--mode is rtu or ascii, not '" + mode + "'");
            }
            options.CommunicationMode = mode == "rtu" ? 0 : 1;
        } else if (option == "--read-function") {
            options.ReadFunction = static_cast<std::uint32_t>(Integer(option, next(), 1, 4));
        } else if (option == "--period") {
            options.Period = static_cast<std::int32_t>(
                Integer(option, next(), 1, std::numeric_limits<std::int32_t>::max()));
        } else if (option == "--cycles") {
            options.Cycles = static_cast<std::uint64_t>(
                Integer(option, next(), 1, std::numeric_limits<std::int64_t>::max()));
        } else if (option == "--write-read-delay") {
            options.WriteReadDelay =
                static_cast<std::int32_t>(Integer(option, next(), 0, MaxWriteReadDelay));
        } else if (option == "--alarm-mode") {
            options.AlarmMode = static_cast<std::uint16_t>(Integer(option, next(), 0, AllAlarms));
        } else if (option == "--write") {
            options.Writes.push_back(ParseWrite(next()));
        } else {
            Refuse("unknown argument '" + arguments[i] + "'");
        }
    }
    if (!portGiven && !options.Help) {
        Refuse("--port is required");
    }
    return options;
}

const char* PollOptions::Usage() {
    return "usage: korvinta-poll --port PATH [--baud 9600] [--data-bits 8] [--stop-bits 1]\n"
           "                     [--address 1] [--mode rtu|ascii] [--read-function 3]\n"
           "                     [--period 20] [--cycles N] [--write-read-delay 200]\n"
           "                     [--alarm-mode 1023] [--write REGISTER=VALUE]...\n"
           "Polls the controller on PATH and prints one JSON object per line for every event.\n"
           "PATH is a port the system lists: a serial device, or a link to a pseudo-terminal\n"
           "as /dev/ttyV0 or $XDG_RUNTIME_DIR/korvinta/ttyV0 (where korvinta-sim puts it).\n"
           "Stops after N cycles, or on SIGINT or SIGTERM. Exit status: 0 done, 1 output lost,\n"
           "2 usage error, 3 the port cannot be opened.\n";
}

} // namespace korvinta
