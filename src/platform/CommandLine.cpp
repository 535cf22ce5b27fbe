#include "platform/CommandLine.h"

#include <charconv>
#include <stdexcept>
#include <utility>

namespace korvinta {

TCommandLine::TCommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

bool TCommandLine::Next() {
    if (started_) {
        ++index_;
    }
    started_ = true;
    if (index_ >= arguments_.size()) {
        return false;
    }
    option_ = arguments_[index_];
    value_.clear();
    inlineValue_ = false;
    if (const std::size_t equals = option_.find('=');
        option_.starts_with("--") && equals != std::string::npos) {
        value_ = option_.substr(equals + 1);
        option_.resize(equals);
        inlineValue_ = true;
    }
    return true;
}

const std::string& TCommandLine::Value() {
    if (!inlineValue_) {
        if (index_ + 1 >= arguments_.size()) {
            Refuse(option_ + " needs a value");
        }
        value_ = arguments_[++index_];
        inlineValue_ = true; // asked twice, the same value
    }
    return value_;
}

std::int64_t TCommandLine::Integer(std::int64_t min, std::int64_t max) {
    return WholeNumberArgument(option_, Value(), min, max);
}

void TCommandLine::NoValue() const {
    if (inlineValue_) {
        Refuse(option_ + " takes no value");
    }
}

void TCommandLine::Refuse(const std::string& message) {
    throw std::invalid_argument(message);
}

std::int64_t WholeNumberArgument(const std::string& what, const std::string& text, std::int64_t min,
                                 std::int64_t max) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || next != end || value < min || value > max) {
        TCommandLine::Refuse(what + " expects a whole number from " + std::to_string(min) + " to " +
                             std::to_string(max) + ", not '" + text + "'");
    }
    return value;
}

} // namespace korvinta
