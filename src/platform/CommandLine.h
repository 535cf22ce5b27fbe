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

} // namespace korvinta
