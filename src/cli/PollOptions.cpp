#include "cli/PollOptions.h"

#include "cli/ListenArgument.h"
#include "cli/NetworkPort.h"
#include "cli/SiteName.h"

#include "platform/CommandLine.h"

#include <array>
#include <limits>
#include <utility>

namespace korvinta {
namespace {

constexpr std::int64_t MaxStation = 247;
constexpr std::int64_t MaxWriteReadDelay = 60000;
constexpr std::int64_t AllAlarms = 1023;

// The speeds of TSerialBaudRate, in its order.
constexpr std::array<std::int64_t, 11> BaudRates = {110,  300,   600,   1200,  2400,  4800,
                                                    9600, 19200, 38400, 57600, 115200};

TSerialBaudRate ParseBaudRate(const std::string& text) {
    for (std::size_t i = 0; i < BaudRates.size(); ++i) {
        if (text == std::to_string(BaudRates[i])) {
            return static_cast<TSerialBaudRate>(i);
        }
    }
    TCommandLine::Refuse(
        "--baud is one of 110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, "
        "115200, not '" +
        text + "'");
}

RegisterWrite ParseWrite(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        TCommandLine::Refuse("--write expects REGISTER=VALUE, not '" + text + "'");
    }
    return {static_cast<std::uint16_t>(
                WholeNumberArgument("--write REGISTER", text.substr(0, equals), 0, 0xFFFF)),
            static_cast<std::int32_t>(
                WholeNumberArgument("--write VALUE", text.substr(equals + 1), -0x8000, 0xFFFF))};
}

} // namespace

PollOptions PollOptions::Parse(const std::vector<std::string>& arguments) {
    PollOptions options;
    bool portGiven = false;
    TCommandLine line(arguments);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--help" || option == "-h") {
            line.NoValue();
            options.Help = true;
        } else if (option == "--port") {
            options.Port = line.Value();
            if (options.Port.empty()) {
                TCommandLine::Refuse("--port needs a path");
            }
            options.Network = ParseNetworkPort(options.Port);
            portGiven = true;
        } else if (option == "--baud") {
            options.BaudRate = ParseBaudRate(line.Value());
        } else if (option == "--data-bits") {
            options.DataBits = static_cast<TSerialDataBits>(line.Integer(5, 8) - 5);
        } else if (option == "--stop-bits") {
            options.StopBits = static_cast<TSerialStopBits>(line.Integer(1, 2) - 1);
        } else if (option == "--address") {
            options.Address = static_cast<std::uint32_t>(line.Integer(1, MaxStation));
        } else if (option == "--mode") {
            const std::string& mode = line.Value();
            if (mode != "rtu" && mode != "ascii") {
                TCommandLine::Refuse("--mode is rtu or ascii, not '" + mode + "'");
            }
            options.CommunicationMode = mode == "rtu" ? 0 : 1;
        } else if (option == "--read-function") {
            options.ReadFunction = static_cast<std::uint32_t>(line.Integer(1, 4));
        } else if (option == "--period") {
            options.Period = static_cast<std::int32_t>(
                line.Integer(1, std::numeric_limits<std::int32_t>::max()));
        } else if (option == "--cycles") {
            options.Cycles = static_cast<std::uint64_t>(
                line.Integer(1, std::numeric_limits<std::int64_t>::max()));
        } else if (option == "--write-read-delay") {
            options.WriteReadDelay = static_cast<std::int32_t>(line.Integer(0, MaxWriteReadDelay));
        } else if (option == "--alarm-mode") {
            options.AlarmMode = static_cast<std::uint16_t>(line.Integer(0, AllAlarms));
        } else if (option == "--write") {
            options.Writes.push_back(ParseWrite(line.Value()));
        } else if (option == "--site") {
            options.Site = SiteNameArgument(line.Value());
        } else if (option == "--metrics") {
            options.Metrics = ListenArgument("--metrics", line.Value());
        } else {
            TCommandLine::Refuse("unknown argument '" + line.Argument() + "'");
        }
    }
    if (!portGiven && !options.Help) {
        TCommandLine::Refuse("--port is required");
    }
    if (options.Metrics && options.Site.empty() && !options.Help) {
        TCommandLine::Refuse("--metrics needs --site NAME: every series is labelled with it");
    }
    return options;
}

const char* PollOptions::Usage() {
    return "usage: korvinta-poll --port PATH|URL [--baud 9600] [--data-bits 8] [--stop-bits 1]\n"
           "                     [--address 1] [--mode rtu|ascii] [--read-function 3]\n"
           "                     [--period 20] [--cycles N] [--write-read-delay 200]\n"
           "                     [--alarm-mode 1023] [--write REGISTER=VALUE]...\n"
           "                     [--site NAME] [--metrics [HOST:]PORT]\n"
           "Polls the controller on PATH and prints one JSON object per line for every event.\n"
           "PATH is a serial device, a link to one (as /dev/serial/by-id/...), or a link to a\n"
           "pseudo-terminal anywhere (as $XDG_RUNTIME_DIR/korvinta/ttyV0, where korvinta-sim\n"
           "puts it); a PATH that is not there ends the run with status 3.\n"
           "URL is tcp://HOST:PORT (Modbus TCP), rtu+tcp://HOST:PORT (RTU through a\n"
           "transparent gateway) or rfc2217://HOST:PORT (a gateway that takes the line\n"
           "settings; --baud, --data-bits, --stop-bits are sent to it); IPv6 as [::1]; a host\n"
           "that does not resolve, a refused connection or none within 5 s: status 3.\n"
           "NAME names the site in metric labels: 1 to 64 letters, digits, '-', '_', '.'\n"
           "(not \".\" or \"..\").\n"
           "--metrics serves Prometheus metrics at http://HOST:PORT/metrics, on 127.0.0.1\n"
           "unless a HOST is given (0.0.0.0 or [::] for every address; port 0 picks a free one,\n"
           "told on standard error).\n"
           "Stops after N cycles, or on SIGINT or SIGTERM. Exit status: 0 done, 1 output lost,\n"
           "2 usage error, 3 the port cannot be opened or connected, 4 the metrics address\n"
           "cannot be served.\n";
}

} // namespace korvinta
