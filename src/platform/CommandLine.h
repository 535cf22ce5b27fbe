#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvinta {

// Walks a program's arguments as options written "--name value" or "--name=value". Every
// complaint is a std::invalid_argument whose message is meant for the user.
class TCommandLine {
public:
    explicit TCommandLine(std::vector<std::string> arguments);

    // Moves to the next option; false when none is left.
    bool Next();
    // The current option's name, without an inline "=value".
    const std::string& Option() const { return option_; }
    // The current argument as it was given.
    const std::string& Argument() const { return arguments_[index_]; }

    // The option's value: the inline one, else the next argument (which it then consumes).
    const std::string& Value();
    // The value as a whole number within [min, max].
    std::int64_t Integer(std::int64_t min, std::int64_t max);
    // For switches: refuses an inline value.
    void NoValue() const;
    // For switches that a settings file may turn off: on without an inline value, else the
    // inline value "yes", "true", "1" (on) or "no", "false", "0" (off).
    bool Switch() const;

    [[noreturn]] static void Refuse(const std::string& message);

private:
    std::vector<std::string> arguments_;
    std::size_t index_ = 0;
    bool started_ = false;
    std::string option_;
    std::string value_;
    bool inlineValue_ = false;
};

// A decimal whole number within [min, max]; otherwise refuses with a message naming `what`.
std::int64_t WholeNumberArgument(const std::string& what, const std::string& text, std::int64_t min,
                                 std::int64_t max);

struct THostPort {
    std::string Host; // an IPv6 address without its brackets
    std::uint16_t Port = 0;
};

// "HOST[:PORT]", an IPv6 address in brackets ("[::1]:502"), the port 1..65535 or defaultPort
// when left out. Refuses a missing host, a host with characters of a URL's other parts, or a bad
// port, with a message naming `what` and the expected form.
THostPort HostPortArgument(const std::string& what, const std::string& text,
                           std::uint16_t defaultPort, const std::string& expected);

} // namespace korvinta
