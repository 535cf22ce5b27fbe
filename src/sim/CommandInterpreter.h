#pragma once

#include "sim/SlaveDevice.h"

#include <string>
#include <string_view>

namespace korvinta {

// What the command channel can switch besides the controller's own items.
struct LineSwitches {
    bool silent = false; // requests are dropped unanswered
    bool garble = false; // replies go out spoiled
    bool quit = false;
};

// Carries out one command line: set ITEM VALUE, silent on|off, garble on|off, exception REGISTER
// CODE, exception off, quit. Answers
// "ok" or "error " and the reason.
class CommandInterpreter {
public:
    CommandInterpreter(SlaveDevice& device, LineSwitches& switches);

    std::string Execute(std::string_view line);

private:
    SlaveDevice& device_;
    LineSwitches& switches_;
};

} // namespace korvinta
