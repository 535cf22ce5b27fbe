/*
 * Answers RTU frames addressed to its station or to the broadcast address. Reads (3, 4) and single
 * writes (6) go to the ControllerModel it owns, and every reply PDU passes through Framed, which
 * adds the station and the CRC. The command channel changes the same model through Set.
 * ForceException keeps one rule in forced_, which makes reads covering a given register fail with
 * a chosen code.
 */
#include "sim/ModbusSlave.h"

#include "modbus/Crc16.h"
#include "sim/NumberText.h"

#include <algorithm>

namespace korvinta {

namespace {

constexpr std::uint8_t Broadcast = 0;
constexpr std::size_t MaxReadCount = 125;

std::uint16_t Word(const SimBytes& frame, std::size_t index) {
    // Reads a big-endian word. The caller must have index + 1 inside the frame.
    return static_cast<std::uint16_t>((frame[index] << 8) | frame[index + 1]);
}

} // namespace

ModbusSlave::ModbusSlave(std::uint8_t station, int conditioners)
    : station_(station), model_(conditioners) {}

SimBytes ModbusSlave::Answer(const SimBytes& request) {
    // Frames shorter than 4 bytes, or for another station, get no reply at all.
    if (request.size() < 4 || (request[0] != station_ && request[0] != Broadcast)) {
        return {};
    }
    const std::uint8_t function = request[1];
    SimBytes reply;
    // Reads and writes must be exactly 8 bytes: station, function, two words and two CRC bytes.
    // Any other length or function gives an illegal-function exception.
    if ((function == 3 || function == 4) && request.size() == 8) {
        reply = ReadRegisters(request);
    } else if (function == 6 && request.size() == 8) {
        reply = WriteRegister(request);
    } else {
        reply = Exception(function, ecIllegalFunction);
    }
    // A broadcast is carried out (writes only) but never answered.
    return request[0] == Broadcast ? SimBytes{} : reply;
}

void ModbusSlave::Garble(SimBytes& reply) const {
    // Flipping every bit of the last byte spoils the frame's end.
    if (!reply.empty()) {
        reply.back() ^= 0xFF;
    }
}

std::string ModbusSlave::Set(std::string_view item, std::string_view value) {
    // Numbers may be decimal or 0x hex. Negative values are stored as two's complement, so -5
    // becomes 0xFFFB.
    const auto address = ParseInteger(item, 0, 0xFFFF);
    if (!address) {
        return "bad register";
    }
    const auto number = ParseInteger(value, -0x8000, 0xFFFF);
    if (!number) {
        return "bad value";
    }
    if (!model_.Set(static_cast<std::uint16_t>(*address), static_cast<std::uint16_t>(*number))) {
        return "register not mapped";
    }
    return {};
}

std::string ModbusSlave::ForceException(std::string_view item, std::string_view code) {
    if (item.empty()) {
        // An empty item clears the rule. A new rule replaces any earlier one.
        forced_.reset();
        return {};
    }
    const auto address = ParseInteger(item, 0, 0xFFFF);
    if (!address) {
        return "bad register";
    }
    const auto number = ParseInteger(code, 1, 0xFF);
    if (!number) {
        return "bad exception code";
    }
    forced_ =
        ForcedException{static_cast<std::uint16_t>(*address), static_cast<std::uint8_t>(*number)};
    return {};
}

void ModbusSlave::AdvanceTo(std::int64_t simMilliseconds) {
    model_.AdvanceTo(simMilliseconds);
}

SimBytes ModbusSlave::ReadRegisters(const SimBytes& request) const {
    const std::uint8_t function = request[1];
    const std::uint16_t start = Word(request, 2);
    const std::uint16_t count = Word(request, 4);
    // Counts of 1 to 125 keep the byte count, 2 × 125 = 250, within one byte.
    if (count < 1 || count > MaxReadCount) {
        return Exception(function, ecIllegalValue);
    }
    // The forced exception is checked before the addresses are. With register 45 forced, a read of
    // 6 registers from 40 gives 45 - 40 = 5 < 6, so it fails with the forced code.
    if (forced_ && forced_->address >= start && forced_->address - start < count) {
        return Exception(function, forced_->code);
    }
    SimBytes pdu{function, static_cast<std::uint8_t>(2 * count)};
    // The address is counted in 32 bits so that the run does not wrap. Start 0xFFFF with count 2
    // reaches 0x10000 and gives illegal address. One unmapped register fails the whole read.
    for (std::uint32_t address = start; address < std::uint32_t{start} + count; ++address) {
        const auto value =
            address <= 0xFFFF ? model_.Register(static_cast<std::uint16_t>(address)) : std::nullopt;
        if (!value) {
            return Exception(function, ecIllegalAddress);
        }
        pdu.push_back(static_cast<std::uint8_t>(*value >> 8));
        pdu.push_back(static_cast<std::uint8_t>(*value & 0xFF));
    }
    return Framed(std::move(pdu));
}

SimBytes ModbusSlave::WriteRegister(const SimBytes& request) {
    switch (model_.Write(Word(request, 2), Word(request, 4))) {
    case ControllerModel::woOk:
        // A successful write is answered by echoing the request.
        return request;
    case ControllerModel::woOutOfRange:
        return Exception(request[1], ecIllegalValue);
    case ControllerModel::woNotWritable:
        break;
    }
    // Registers that cannot be written are reported as an illegal address.
    return Exception(request[1], ecIllegalAddress);
}

SimBytes ModbusSlave::Exception(std::uint8_t function, std::uint8_t code) const {
    return Framed({static_cast<std::uint8_t>(function | 0x80), code});
}

SimBytes ModbusSlave::Framed(SimBytes pdu) const {
    // The two bytes left zero at the end are where the CRC is placed.
    SimBytes frame(pdu.size() + 3, 0); // station, PDU, CRC
    frame[0] = station_;
    std::copy(pdu.begin(), pdu.end(), frame.begin() + 1);
    AppendCrc16(frame);
    return frame;
}

} // namespace korvinta
