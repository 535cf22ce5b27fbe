/*
 * Turns the simulator's argument list into SimOptions, refusing through TCommandLine::Refuse any
 * unknown option, bad value or conflicting combination. Parse walks the options with TCommandLine
 * and stores each value as it comes. A repeated option overwrites the earlier one, except --set,
 * which appends. Checks that involve more than one option run after the loop, since options may
 * come in any order. --line-timing without --baud then gets its default baud. ParseListen splits
 * the --listen text into host and port, and Usage returns the help text.
 */
#include "sim/SimOptions.h"

#include "platform/CommandLine.h"
#include "sim/NumberText.h"

namespace korvinta {

namespace {

constexpr double MaxSpeed = 100000;
constexpr std::int64_t MaxReplyDelay = 60000;
constexpr std::int64_t MaxBaud = 4000000;
constexpr std::int64_t MaxRtuStation = 247;
// --address is first read against MaxRtuStation and narrowed to this only after all options are
// read, since --mode may come later.
constexpr std::int64_t MaxAsciiAddress = 98;
constexpr std::int64_t MaxTcpPort = 65535;
// Baud assumed when --line-timing is given without --baud.
constexpr unsigned LineTimingBaud = 9600;

// "[HOST:]PORT", an IPv6 host in brackets.
SimOptions::Listen ParseListen(const std::string& text) {
    // host keeps its default when the text is a bare port.
    SimOptions::Listen listen;
    std::string port = text;
    // Bracketed form: '[::1]:502' finds ']:' at 4, giving host '::1' and port '502'. A match at 1
    // would mean empty brackets.
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find("]:");
        if (close == std::string::npos || close == 1) {
            TCommandLine::Refuse("--listen expects [HOST:]PORT, not '" + text + "'");
        }
        listen.host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        listen.host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (listen.host.empty() || listen.host.find(':') != std::string::npos) {
            TCommandLine::Refuse("--listen expects [HOST:]PORT (IPv6 in brackets), not '" + text +
                                 "'");
        }
    }
    // Text with no colon at all is taken whole as the port.
    listen.port = static_cast<unsigned>(WholeNumberArgument("--listen port", port, 0, MaxTcpPort));
    return listen;
}

} // namespace

SimOptions SimOptions::Parse(const std::vector<std::string>& arguments) {
    SimOptions options;
    // Tracked apart from the values because address and framing have defaults, so a stored value
    // cannot show whether the user gave it.
    bool addressGiven = false;
    bool framingGiven = false;
    TCommandLine line(arguments);
    while (line.Next()) {
        const std::string& option = line.Option();
        if (option == "--verbose" || option == "--help" || option == "-h") {
            // One branch serves three flags; --help and -h both set help.
            line.NoValue();
            (option == "--verbose" ? options.verbose : options.help) = true;
        } else if (option == "--strict-baud") {
            line.NoValue();
            options.strictBaud = true;
        } else if (option == "--line-timing") {
            line.NoValue();
            options.lineTiming = true;
        } else if (option == "--listen") {
            options.listen = ParseListen(line.Value());
        } else if (option == "--framing") {
            const std::string& framing = line.Value();
            if (framing != "tcp" && framing != "rtu") {
                TCommandLine::Refuse("--framing is tcp or rtu, not '" + framing + "'");
            }
            framingGiven = true;
            options.framing = framing == "tcp" ? sfTcp : sfRtu;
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
            // ParseDecimal does the range check. A speed of 0 is accepted and keeps the
            // controller's simulated clock at 0 in SimServer.
            const auto speed = ParseDecimal(line.Value(), 0, MaxSpeed);
            if (!speed) {
                TCommandLine::Refuse("--speed expects a factor from 0 to 100000, not '" +
                                     line.Value() + "'");
            }
            options.speed = *speed;
        } else if (option == "--reply-delay") {
            options.replyDelay = std::chrono::milliseconds(line.Integer(0, MaxReplyDelay));
        } else if (option == "--baud") {
            // 0 leaves replies without line time unless --line-timing supplies a baud below.
            options.baud = static_cast<unsigned>(line.Integer(0, MaxBaud));
        } else if (option == "--set") {
            const std::string& setting = line.Value();
            const std::size_t equals = setting.find('=');
            // Refuses '=5', 'REG=' and text without '='. Only the first '=' splits, so a value may
            // hold more '=' signs.
            if (equals == std::string::npos || equals == 0 || equals + 1 == setting.size()) {
                TCommandLine::Refuse("--set expects REGISTER=VALUE, not '" + setting + "'");
            }
            options.settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else {
            TCommandLine::Refuse("unknown argument '" + line.Argument() + "'");
        }
    }
    // Runs before the --line-timing default, so --strict-baud with only --line-timing is still
    // refused.
    if (options.strictBaud && options.baud == 0) {
        TCommandLine::Refuse("--strict-baud needs --baud");
    }
    if (options.listen && !options.link.empty()) {
        TCommandLine::Refuse("--link and --listen exclude each other");
    }
    if (options.listen && options.mode != smRtu) {
        TCommandLine::Refuse("--listen serves Modbus only (--mode rtu)");
    }
    if (options.listen && options.strictBaud) {
        TCommandLine::Refuse("--strict-baud needs the pseudo-terminal, not --listen");
    }
    // framingGiven is needed here because the default framing cannot be told apart from a given
    // one.
    if (framingGiven && !options.listen) {
        TCommandLine::Refuse("--framing needs --listen");
    }
    if (options.lineTiming && options.baud == 0) {
        options.baud = LineTimingBaud;
    }
    // Example: --mode ascii --address 120 is refused whichever order the two options came in,
    // while an address left at its default is not checked.
    if (addressGiven && options.mode == smAscii && options.address > MaxAsciiAddress) {
        TCommandLine::Refuse("--address in ascii mode is 1 to 98");
    }
    return options;
}

const char* SimOptions::Usage() {
    return "usage: korvinta-sim [--link PATH | --listen [HOST:]PORT [--framing tcp|rtu]]\n"
           "                    [--mode rtu|ascii] [--address N] [--conditioners N]\n"
           "                    [--speed FACTOR] [--reply-delay MS] [--baud B [--strict-baud]]\n"
           "                    [--line-timing] [--set REGISTER=VALUE]... [--verbose]\n"
           "Simulates the controller on a pseudo-terminal, or over TCP with --listen (on\n"
           "127.0.0.1 unless a host is given; Modbus TCP, or RTU frames as a transparent\n"
           "gateway passes them). With --strict-baud it answers only while the master has set\n"
           "the line to the --baud speed; --line-timing sends replies at the pace of a line at\n"
           "--baud (9600 when not given). Commands on stdin:\n"
           "  set REGISTER VALUE | silent on|off | garble on|off | exception REGISTER CODE |\n"
           "  exception off | quit\n";
}

} // namespace korvinta
