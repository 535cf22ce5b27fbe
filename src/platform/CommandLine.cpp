/*
 * Parses options one at a time. Next splits an inline "--name=value", and Value either returns
 * that value or takes the following argument. The typed accessors check the value and refuse with
 * std::invalid_argument. Free functions check whole numbers and host-and-port texts and refuse in
 * the same way.
 */
#include "platform/CommandLine.h"

#include <charconv>
#include <stdexcept>
#include <utility>

namespace korvinta {

TCommandLine::TCommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

bool TCommandLine::Next() {
    // The first call stays on argument 0. Later calls step past the option and any value Value
    // consumed, since Value leaves index_ on that value.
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
    // Only a "--" option splits at '='; "-x=1" stays whole as an option name with no inline value.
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

bool TCommandLine::Switch() const {
    // With no inline value a switch is on: the following argument is never taken as its value.
    if (!inlineValue_ || value_ == "yes" || value_ == "true" || value_ == "1") {
        return true;
    }
    if (value_ == "no" || value_ == "false" || value_ == "0") {
        return false;
    }
    Refuse(option_ + " is yes or no, not '" + value_ + "'");
}

void TCommandLine::Refuse(const std::string& message) {
    throw std::invalid_argument(message);
}

std::int64_t WholeNumberArgument(const std::string& what, const std::string& text, std::int64_t min,
                                 std::int64_t max) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    // next != end refuses trailing text such as "12a". from_chars also refuses a leading '+' or
    // spaces, and a number beyond the int64 range comes back as an error.
    if (text.empty() || error != std::errc() || next != end || value < min || value > max) {
        TCommandLine::Refuse(what + " expects a whole number from " + std::to_string(min) + " to " +
                             std::to_string(max) + ", not '" + text + "'");
    }
    return value;
}

} // namespace korvinta

namespace korvinta {

THostPort HostPortArgument(const std::string& what, const std::string& text,
                           std::uint16_t defaultPort, const std::string& expected) {
    constexpr std::int64_t HighestPort = 65535;
    THostPort address{{}, defaultPort};
    std::string port;
    bool portGiven = false;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        // Refused: no closing bracket, empty brackets, or anything but ':' right after ']'.
        if (close == std::string::npos || close == 1 ||
            (close + 1 < text.size() && text[close + 1] != ':')) {
            TCommandLine::Refuse(what + ": an IPv6 address is written [ADDRESS]");
        }
        address.Host = text.substr(1, close - 1);
        portGiven = close + 1 < text.size();
        // Example: "[::1]:502" has close 4, host "::1" and port "502"; "[::1]" alone keeps the
        // default port.
        port = portGiven ? text.substr(close + 2) : std::string();
    } else {
        const std::size_t colon = text.find(':');
        // Two colons without brackets would be an unbracketed IPv6 address, so an unbracketed host
        // may carry only one.
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
            TCommandLine::Refuse(what + ": an IPv6 address is written [ADDRESS]");
        }
        address.Host = text.substr(0, colon);
        portGiven = colon != std::string::npos;
        port = portGiven ? text.substr(colon + 1) : std::string();
    }
    // "host:" gives an empty port, and so does "[::1]:".
    if (portGiven && port.empty()) {
        TCommandLine::Refuse(what + ": the port number is missing");
    }
    if (address.Host.empty() || address.Host.find_first_of("/?#@ ") != std::string::npos) {
        TCommandLine::Refuse(what + ": expected " + expected);
    }
    if (portGiven) {
        address.Port = static_cast<std::uint16_t>(
            WholeNumberArgument(what + ": the port", port, 1, HighestPort));
    }
    return address;
}

} // namespace korvinta
