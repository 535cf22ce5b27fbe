/*
 * Converts between MBAP and RTU framing. RtuRequest keeps the unit id and PDU and adds the CRC.
 * TcpReply reuses the request's first six header bytes and rewrites the length from the reply size
 * without its CRC.
 */
#include "sim/MbapFraming.h"

#include "modbus/Crc16.h"
#include "sim/MbapFrameSplitter.h"

namespace korvinta::MbapFraming {

namespace {

constexpr std::size_t UnitAt = MbapFrameSplitter::HeaderSize - 1;
constexpr std::size_t CrcSize = 2;

} // namespace

SimBytes RtuRequest(const SimBytes& adu) {
    SimBytes frame(adu.begin() + UnitAt, adu.end());
    frame.resize(frame.size() + CrcSize); // room for the CRC
    AppendCrc16(frame);
    return frame;
}

SimBytes TcpReply(const SimBytes& adu, const SimBytes& rtuReply) {
    // A reply shorter than a unit id plus CRC, including an empty one, gives an empty reply.
    if (rtuReply.size() < 1 + CrcSize) {
        return {};
    }
    // A 5-byte RTU exception reply (unit, function, code and CRC) gives a length of 3.
    const std::size_t counted = rtuReply.size() - CrcSize; // unit and PDU
    SimBytes reply(adu.begin(), adu.begin() + UnitAt);
    reply[4] = static_cast<std::uint8_t>(counted >> 8);
    reply[5] = static_cast<std::uint8_t>(counted & 0xFF);
    reply.insert(reply.end(), rtuReply.begin(), rtuReply.end() - CrcSize);
    return reply;
}

void Garble(SimBytes& reply) {
    if (reply.size() > 2) {
        // Byte 2 is the high byte of the protocol id, which becomes 0xFF.
        reply[2] ^= 0xFF;
    }
}

} // namespace korvinta::MbapFraming
