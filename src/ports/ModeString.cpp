/*
 * Converts between the enumerated line settings and their text form. BuildModeString joins four
 * parts, each ending in a space except the last, e.g. "baud=9600 parity=E stop=1 data=7".
 * ParseModeString splits the text on blanks, lowercases each key and value and hands them to
 * ApplyPart, which fills a TSerialLineSettings that starts at its defaults; the first bad part
 * rejects the whole text.
 */
#include "ports/ModeString.h"

#include <charconv>
#include <sstream>

namespace korvinta {
namespace {

std::string BaudPart(TSerialBaudRate baudRate) {
    // Indexed by the enumeration's value, so br110 picks "110" and br115200 picks "115200"; the
    // order must match TSerialBaudRate.
    static const char* const values[] = {"110",  "300",   "600",   "1200",  "2400",  "4800",
                                         "9600", "19200", "38400", "57600", "115200"};
    const auto index = static_cast<unsigned>(baudRate);
    // An index past the table, e.g. 11, falls back to "19200".
    return std::string("baud=") + (index < std::size(values) ? values[index] : "19200") + " ";
}

std::string ParityPart(TSerialParity parity) {
    switch (parity) {
    case spOdd:
        return "parity=O ";
    case spEven:
        return "parity=E ";
    case spNone:
        break;
    }
    // Reached for spNone and for any value outside the enumeration.
    return "parity=N ";
}

std::string StopPart(TSerialStopBits stopBits) {
    return stopBits == sb2 ? "stop=2 " : "stop=1 ";
}

std::string DataPart(TSerialDataBits dataBits) {
    switch (dataBits) {
    case db5:
        return "data=5";
    case db6:
        return "data=6";
    case db7:
        return "data=7";
    case db8:
        break;
    }
    return "data=8";
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::optional<std::uint32_t> Number(const std::string& text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // Rejects empty text, a sign or other leading non-digit, trailing characters as in "96k", and
    // a value too large for 32 bits.
    if (text.empty() || error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

bool ApplyPart(const std::string& key, const std::string& value, TSerialLineSettings& settings) {
    if (key == "baud") {
        const auto baudRate = Number(value);
        if (!baudRate || !IsSupportedBaudRate(*baudRate)) {
            return false;
        }
        settings.BaudRate = *baudRate;
        return true;
    }
    if (key == "parity") {
        if (value == "n") {
            settings.Parity = spNone;
        } else if (value == "o") {
            settings.Parity = spOdd;
        } else if (value == "e") {
            settings.Parity = spEven;
        } else {
            return false;
        }
        return true;
    }
    // Parsed once for both data and stop; an unknown key such as "flow", or data=9, fails both
    // tests and is rejected.
    const auto number = Number(value);
    if (key == "data" && number && *number >= 5 && *number <= 8) {
        settings.DataBits = static_cast<int>(*number);
        return true;
    }
    if (key == "stop" && number && (*number == 1 || *number == 2)) {
        settings.StopBits = static_cast<int>(*number);
        return true;
    }
    return false;
}

} // namespace

std::string BuildModeString(TSerialBaudRate baudRate, TSerialParity parity,
                            TSerialStopBits stopBits, TSerialDataBits dataBits) {
    return BaudPart(baudRate) + ParityPart(parity) + StopPart(stopBits) + DataPart(dataBits);
}

std::optional<TSerialLineSettings> ParseModeString(const std::string& mode) {
    TSerialLineSettings settings;
    std::istringstream parts(mode);
    std::string part;
    bool any = false;
    while (parts >> part) {
        const auto equals = part.find('=');
        // A part without '=' such as "baud" is rejected; one with an empty value such as "baud="
        // then fails in Number.
        if (equals == std::string::npos ||
            !ApplyPart(Lower(part.substr(0, equals)), Lower(part.substr(equals + 1)), settings)) {
            return std::nullopt;
        }
        any = true;
    }
    // Empty or all-blank text never enters the loop and is refused rather than yielding all
    // defaults.
    if (!any) {
        return std::nullopt;
    }
    return settings;
}

} // namespace korvinta
