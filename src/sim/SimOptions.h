#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvinta {

// The command line of korvinta-sim.
struct SimOptions {
    enum Mode : std::uint8_t { smRtu, smAscii };

    std::string link; // empty: the default place
    Mode mode = smRtu;
    std::uint8_t address = 1;
    int conditioners = 3;
    double speed = 1.0;
    std::chrono::milliseconds replyDelay{0};
    unsigned baud = 0;
    bool strictBaud = false; // answer only while the line is set to `baud`
    std::vector<std::pair<std::string, std::string>> settings; // --set REGISTER=VALUE, in order
    bool verbose = false;
    bool help = false;

    // Raises std::invalid_argument with a message for the user.
    static SimOptions Parse(const std::vector<std::string>& arguments);
    static const char* Usage();
};

} // namespace korvinta
