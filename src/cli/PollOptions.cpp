/*
 * Parses korvinta-poll's command line with TCommandLine. Each option is matched by name, its value
 * is checked against its range and stored in PollOptions, and any unknown argument is refused.
 * Unless --help was given, the rules between options are checked after the loop: --port is
 * required, --metrics and --mqtt need --site, and a password file needs a user. Usage returns the
 * help text.
 */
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

// 247 is the highest Modbus station address; --address accepts 1 to 247.
constexpr std::int64_t MaxStation = 247;
constexpr std::int64_t MaxWriteReadDelay = 60000;
constexpr std::int64_t AllAlarms = 1023;
constexpr std::int64_t MaxOutboxDays = 366;

// The speeds of TSerialBaudRate, in its order.
constexpr std::array<std::int64_t, 11> BaudRates = {110,  300,   600,   1200,  2400,  4800,
                                                    9600, 19200, 38400, 57600, 115200};

TSerialBaudRate ParseBaudRate(const std::string& text) {
    // The comparison is exact text, so "9600" is found at index 6, while "09600" or "9600.0" is
    // refused.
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

// Splits at the first '='. The register is checked against 0 to 65535 and the value against -32768
// to 65535, so a value may be written signed or unsigned: "8=-1" and "8=65535" are both accepted
// as given.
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
    // A later occurrence of an option overwrites an earlier one, except --write, whose occurrences
    // accumulate.
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--help" || option == "-h") {
            line.NoValue();
            options.Help = true;
        } else if (option == "--port") {
            options.Port = line.Value();
            // An empty --port is refused here, before ParseNetworkPort, so portGiven always comes
            // with a non-empty Port.
            if (options.Port.empty()) {
                TCommandLine::Refuse("--port needs a path");
            }
            // Stays empty when the text has no network scheme, and the port is then treated as a
            // serial path.
            options.Network = ParseNetworkPort(options.Port);
            portGiven = true;
        } else if (option == "--baud") {
            options.BaudRate = ParseBaudRate(line.Value());
        } else if (option == "--data-bits") {
            // Maps 5 to 8 onto the enum's positions 0 to 3, so "--data-bits 8" stores 3; this
            // relies on TSerialDataBits running from five bits upward.
            options.DataBits = static_cast<TSerialDataBits>(line.Integer(5, 8) - 5);
        } else if (option == "--stop-bits") {
            // 1 becomes 0 and 2 becomes 1, in TSerialStopBits's order.
            options.StopBits = static_cast<TSerialStopBits>(line.Integer(1, 2) - 1);
        } else if (option == "--address") {
            options.Address = static_cast<std::uint32_t>(line.Integer(1, MaxStation));
        } else if (option == "--mode") {
            const std::string& mode = line.Value();
            if (mode != "rtu" && mode != "ascii") {
                TCommandLine::Refuse("--mode is rtu or ascii, not '" + mode + "'");
            }
            // 0 is Modbus RTU and 1 is the ASCII mode, as the field's comment in PollOptions says.
            options.CommunicationMode = mode == "rtu" ? 0 : 1;
        } else if (option == "--read-function") {
            options.ReadFunction = static_cast<std::uint32_t>(line.Integer(1, 4));
        } else if (option == "--period") {
            options.Period = static_cast<std::int32_t>(
                line.Integer(1, std::numeric_limits<std::int32_t>::max()));
        } else if (option == "--cycles") {
            // The upper bound is int64's maximum because line.Integer works in int64; the cast to
            // unsigned is exact for any value from 1 up.
            options.Cycles = static_cast<std::uint64_t>(
                line.Integer(1, std::numeric_limits<std::int64_t>::max()));
        } else if (option == "--write-read-delay") {
            options.WriteReadDelay = static_cast<std::int32_t>(line.Integer(0, MaxWriteReadDelay));
        } else if (option == "--alarm-mode") {
            options.AlarmMode = static_cast<std::uint16_t>(line.Integer(0, AllAlarms));
        } else if (option == "--write") {
            // Repeated --write options are kept in the order given.
            options.Writes.push_back(ParseWrite(line.Value()));
        } else if (option == "--site") {
            options.Site = SiteNameArgument(line.Value());
        } else if (option == "--metrics") {
            options.Metrics = ListenArgument("--metrics", line.Value());
        } else if (option == "--store") {
            options.Store = line.Value();
            if (options.Store.empty()) {
                TCommandLine::Refuse("--store needs a path");
            }
        } else if (option == "--mqtt") {
            options.Mqtt = TBrokerAddress::Parse(line.Value());
        } else if (option == "--mqtt-ca") {
            options.MqttCa = line.Value();
        } else if (option == "--mqtt-user") {
            options.MqttUser = line.Value();
        } else if (option == "--mqtt-password-file") {
            options.MqttPasswordFile = line.Value();
        } else if (option == "--ha-discovery") {
            options.HaDiscovery = line.Switch();
        } else if (option == "--mqtt-writes") {
            options.MqttWrites = line.Switch();
        } else if (option == "--outbox-days") {
            options.OutboxDays = static_cast<std::int32_t>(line.Integer(1, MaxOutboxDays));
        } else {
            TCommandLine::Refuse("unknown argument '" + line.Argument() + "'");
        }
    }
    // --help returns before the checks below, so "--help" alone is accepted without --port.
    if (options.Help) {
        return options;
    }
    if (!portGiven) {
        TCommandLine::Refuse("--port is required");
    }
    // Refused because every metric series is labelled with the site.
    if (options.Metrics && options.Site.empty()) {
        TCommandLine::Refuse("--metrics needs --site NAME: every series is labelled with it");
    }
    // Refused because the site names the MQTT topics.
    if (options.Mqtt && options.Site.empty()) {
        TCommandLine::Refuse("--mqtt needs --site, which names the topics");
    }
    // A password file without --mqtt-user is refused; a user without a password file is allowed.
    if (!options.MqttPasswordFile.empty() && options.MqttUser.empty()) {
        TCommandLine::Refuse("--mqtt-password-file needs --mqtt-user");
    }
    return options;
}

// The defaults shown in brackets match PollOptions's initializers: 9600 baud, 8 data bits, 1 stop
// bit, address 1, rtu, read function 3, period 20, delay 200, alarm mode 1023 and 7 outbox days.
const char* PollOptions::Usage() {
    return "usage: korvinta-poll --port PATH|URL [--baud 9600] [--data-bits 8] [--stop-bits 1]\n"
           "                     [--address 1] [--mode rtu|ascii] [--read-function 3]\n"
           "                     [--period 20] [--cycles N] [--write-read-delay 200]\n"
           "                     [--alarm-mode 1023] [--write REGISTER=VALUE]...\n"
           "                     [--config FILE] [--site NAME] [--store PATH]\n"
           "                     [--mqtt mqtt://HOST[:1883]|mqtts://HOST[:8883]] [--mqtt-ca FILE]\n"
           "                     [--mqtt-user NAME] [--mqtt-password-file FILE]\n"
           "                     [--ha-discovery] [--mqtt-writes] [--outbox-days 7]\n"
           "                     [--metrics [HOST:]PORT]\n"
           "Polls the controller on PATH and prints one JSON object per line for every event.\n"
           "PATH is a serial device, a link to one (as /dev/serial/by-id/...), or a link to a\n"
           "pseudo-terminal anywhere (as $XDG_RUNTIME_DIR/korvinta/ttyV0, where korvinta-sim\n"
           "puts it); a PATH that is not there ends the run with status 3.\n"
           "URL is tcp://HOST:PORT (Modbus TCP), rtu+tcp://HOST:PORT (RTU through a\n"
           "transparent gateway) or rfc2217://HOST:PORT (a gateway that takes the line\n"
           "settings; --baud, --data-bits, --stop-bits are sent to it); IPv6 as [::1]; a host\n"
           "that does not resolve, a refused connection or none within 5 s: status 3.\n"
           "--config FILE reads the options from the section [Poll] of FILE, each key named\n"
           "as its long option (period = 10, mqtt-writes = yes); the command line overrides it.\n"
           "--site NAME names the site in topics and metric labels: 1 to 64 letters, digits,\n"
           "'-', '_', '.' (not \".\" or \"..\").\n"
           "--mqtt publishes korvinta/NAME/status, /state (retained) and /event (numbered)\n"
           "through an outbox in the site's store (--store, by default $STATE_DIRECTORY or\n"
           "the user's data folder), so nothing is lost while the broker is away; entries\n"
           "older than --outbox-days are dropped. The password is read from its file only.\n"
           "--mqtt-writes takes korvinta/NAME/set/period (minutes) and /set/limit (°C).\n"
           "What becomes of the link to the broker is printed in lines of its own.\n"
           "--metrics serves Prometheus metrics at http://HOST:PORT/metrics, on 127.0.0.1\n"
           "unless a HOST is given (0.0.0.0 or [::] for every address; port 0 picks a free one,\n"
           "told on standard error).\n"
           "Stops after N cycles, or on SIGINT or SIGTERM. Exit status: 0 done, 1 output lost,\n"
           "2 usage error, 3 the port cannot be opened or connected, 4 the store, the password\n"
           "file or the metrics address cannot be used.\n";
}

} // namespace korvinta
