#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvinta {

// The command line of korvinta-sim.
struct SimOptions {
    enum Mode : std::uint8_t { smRtu, smAscii };
    // How requests travel over --listen: Modbus TCP (MBAP), or RTU frames in the stream as a
    // transparent serial-to-Ethernet gateway passes them.
    enum Framing : std::uint8_t { sfTcp, sfRtu };
    struct Listen {
        std::string host = "127.0.0.1"; // never all interfaces unless asked for
        unsigned port = 0;              // 0: the system picks a free one
    };

    std::string link; // empty: the default place
    Mode mode = smRtu;
    std::uint8_t address = 1;
    int conditioners = 3;
    double speed = 1.0;
    std::chrono::milliseconds replyDelay{0};
    unsigned baud = 0;
    bool strictBaud = false;      // answer only while the line is set to `baud`
    bool lineTiming = false;      // replies paced at `baud` (9600 when not given), byte by byte
    std::optional<Listen> listen; // serve over TCP instead of a pseudo-terminal
    Framing framing = sfTcp;
    std::vector<std::pair<std::string, std::string>> settings; // --set REGISTER=VALUE, in order
    bool verbose = false;
    bool help = false;

    // Raises std::invalid_argument with a message for the user.
    static SimOptions Parse(const std::vector<std::string>& arguments);
    static const char* Usage();
};

} // namespace korvinta
