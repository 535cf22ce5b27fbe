/*
 * Splits a command line into words separated by spaces or tabs and dispatches on the first word.
 * The set and exception commands go to the SlaveDevice, whose refusal comes back as a reason
 * string, empty when the command was accepted. The silent, garble and quit commands only flip
 * flags in the LineSwitches shared with the caller, which decides what they mean.
 */
#include "sim/CommandInterpreter.h"

#include <algorithm>
#include <vector>

namespace korvinta {

namespace {

// For example, "  set\t40 25 " gives set, 40 and 25. The words are views into `line`, so they are
// valid only while the caller's text lives.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", position);
        if (start == std::string_view::npos) {
            break;
        }
        // At the last word find_first_of gives npos, and the clamp turns that into the line's end.
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        position = end;
    }
    return words;
}

// Takes exactly one argument, on or off. On any error `target` is left as it was.
std::string Switch(const std::vector<std::string_view>& words, bool& target) {
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) {
        return "error expected on or off";
    }
    target = words[1] == "on";
    return "ok";
}

} // namespace

CommandInterpreter::CommandInterpreter(SlaveDevice& device, LineSwitches& switches)
    : device_(device), switches_(switches) {}

std::string CommandInterpreter::Execute(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) {
        return "error empty command";
    }
    const std::string_view command = words[0];
    if (command == "set") {
        if (words.size() != 3) {
            return "error usage: set REGISTER VALUE";
        }
        const std::string refusal = device_.Set(words[1], words[2]);
        // An empty refusal means the device accepted the value. Otherwise the reason follows
        // "error ".
        return refusal.empty() ? "ok" : "error " + refusal;
    }
    if (command == "silent") {
        return Switch(words, switches_.silent);
    }
    if (command == "garble") {
        return Switch(words, switches_.garble);
    }
    if (command == "exception") {
        if (words.size() == 2 && words[1] == "off") {
            // Passing two empty views asks the device to clear any forced exception.
            device_.ForceException({}, {});
            return "ok";
        }
        if (words.size() != 3) {
            return "error usage: exception REGISTER CODE | exception off";
        }
        const std::string refusal = device_.ForceException(words[1], words[2]);
        return refusal.empty() ? "ok" : "error " + refusal;
    }
    if (command == "quit") {
        if (words.size() != 1) {
            return "error quit takes no arguments";
        }
        // Only the flag is set here. Whoever owns the switches has to notice it and stop.
        switches_.quit = true;
        return "ok";
    }
    return "error unknown command " + std::string(command);
}

} // namespace korvinta
