/*
 * Answers West ASCII requests for one station address. A request is checked for shape and address,
 * then dispatched on its identifier and action to read, send or execute a parameter of the owned
 * controller, or to build the scan table. The command channel writes parameters directly, and
 * exceptions are refused.
 */
#include "sim/WestSlave.h"

#include "sim/AsciiFrameSplitter.h"
#include "sim/NumberText.h"

namespace korvinta {

namespace {

constexpr char Accepted = 'A';
constexpr char Refused = 'N';
constexpr char Executed = 'I';
constexpr char ScanIdentifier = ']';
const std::string RefusedField = "00000";

} // namespace

WestSlave::WestSlave(std::uint8_t address) : address_(address) {}

SimBytes WestSlave::Answer(const SimBytes& request) {
    // Bytes 1 and 2 are the station address as two ASCII digits, so '0','7' gives 7; a request for
    // another station gets no reply.
    if (!AsciiFrameSplitter::IsRequest(request) ||
        (request[1] - '0') * 10 + (request[2] - '0') != address_) {
        return {};
    }
    const char identifier = static_cast<char>(request[3]);
    const char action = static_cast<char>(request[4]);
    if (identifier == ScanIdentifier && action == '?') {
        return ScanTable();
    }
    const auto index = WestController::IndexOf(identifier);
    if (!index) {
        // An identifier the controller does not know is refused with an all-zero field.
        return Reply(identifier, RefusedField, Refused);
    }
    switch (action) {
    case '?':
        return Reply(identifier, controller_.Parameter(*index).Field(), Accepted);
    case '#': {
        const std::string field(request.begin() + 5, request.begin() + 10);
        const auto value = WestValue::FromField(field);
        const bool taken = value && controller_.Send(*index, *value);
        return Reply(identifier, field, taken ? Executed : Refused);
    }
    // The reply carries the parameter's value after the attempt, so with nothing sent the
    // unchanged value comes back with N.
    case 'I': {
        const bool done = controller_.Execute(*index);
        return Reply(identifier, controller_.Parameter(*index).Field(), done ? Executed : Refused);
    }
    default:
        return {};
    }
}

void WestSlave::Garble(SimBytes& reply) const {
    if (!reply.empty()) {
        reply.back() = '#';
    }
}

// Writes straight into the parameters, bypassing send and execute; setting parameter 1 also moves
// the centre its drift stays around.
std::string WestSlave::Set(std::string_view item, std::string_view value) {
    const auto index = ParseInteger(item, 0, WestController::ParameterCount - 1);
    if (!index) {
        return "bad parameter";
    }
    const auto parsed = WestValue::FromText(value);
    if (!parsed) {
        return "bad value";
    }
    controller_.SetParameter(static_cast<std::size_t>(*index), *parsed);
    return {};
}

std::string WestSlave::ForceException(std::string_view /*item*/, std::string_view /*code*/) {
    return "exceptions are Modbus only";
}

void WestSlave::AdvanceTo(std::int64_t simMilliseconds) {
    controller_.AdvanceTo(simMilliseconds);
}

// Builds L, the address as two digits (address 7 gives 07), the identifier, the field, the verdict
// and the closing *.
SimBytes WestSlave::Reply(char identifier, const std::string& field, char verdict) const {
    SimBytes reply{'L', static_cast<std::uint8_t>('0' + address_ / 10),
                   static_cast<std::uint8_t>('0' + address_ % 10),
                   static_cast<std::uint8_t>(identifier)};
    reply.insert(reply.end(), field.begin(), field.end());
    reply.push_back(static_cast<std::uint8_t>(verdict));
    reply.push_back('*');
    return reply;
}

SimBytes WestSlave::ScanTable() const {
    SimBytes reply{'L',
                   static_cast<std::uint8_t>('0' + address_ / 10),
                   static_cast<std::uint8_t>('0' + address_ % 10),
                   static_cast<std::uint8_t>(ScanIdentifier),
                   '2',
                   '0'};
    for (std::size_t index = 0; index < 4; ++index) {
        const std::string field = controller_.Parameter(index).Field();
        reply.insert(reply.end(), field.begin(), field.end());
    }
    reply.push_back(static_cast<std::uint8_t>(Accepted));
    reply.push_back('*');
    return reply;
}

} // namespace korvinta
