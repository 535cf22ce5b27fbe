/*
 * Judges RTU replies before their data is used. It says how many bytes to read after the first
 * three, chosen by the function code. It gives a verdict that checks the port result, the length,
 * the CRC and the exception bit, in that order.
 */
#include "modbus/RtuFrame.h"

#include "modbus/Crc16.h"
#include "modbus/ModBusPdu.h"

#include <algorithm>

namespace korvinta {
namespace {

constexpr std::size_t ByteCountIndex = 2;
// Replies that echo the request's address and quantity (or value): 8 bytes.
constexpr std::int32_t EchoLength = 8;
// The longest RTU frame: station, a PDU of at most 253 bytes, CRC.
constexpr std::int32_t MaxFrameLength = 256;
// 256 - 3 = 253: the most a frame can still hold once its header is in.
constexpr std::int32_t MaxStillToRead = MaxFrameLength - RtuHeaderLength;

} // namespace

std::int32_t RtuBytesStillToRead(const BYTES& reply) {
    if (reply.size() < static_cast<std::size_t>(RtuHeaderLength)) {
        return MaxStillToRead;
    }
    const std::uint8_t function = reply[RtuFunctionIndex];
    // An exception reply is station, function, exception code and CRC, so only the CRC is still
    // missing after the header.
    if ((function & ExceptionFunctionBit) != 0) {
        return RtuCrcLength;
    }
    switch (function) {
    case mfReadCoils:
    case mfReadDiscreteInputs:
    case mfReadHoldingRegisters:
    case mfReadInputRegisters:
        // Example: a byte count of 10 asks for 12 more bytes; a count of 255 would ask for 257 and
        // is capped at 253.
        return std::min<std::int32_t>(reply[ByteCountIndex] + RtuCrcLength, MaxStillToRead);
    case mfWriteSingleCoil:
    case mfWriteSingleRegister:
    case mfWriteMultipleCoils:
    case mfWriteMultipleRegisters:
    case mfDiagnostics:
        // These replies are 8 bytes whole, so 5 follow the header.
        return EchoLength - RtuHeaderLength;
    case mfReadExceptionStatus:
        return RtuCrcLength;
    default:
        return MaxStillToRead;
    }
}

bool RtuSoundFrame(const BYTES& frame) {
    return frame.size() >= RtuMinFrameLength && CheckCrc16(frame);
}

TRtuReplyVerdict RtuReplyVerdict(const BYTES& reply, TIOResult readResult) {
    if (readResult == iorPortError || readResult == iorNotReady) {
        return {rrPortError};
    }
    if (reply.empty()) {
        return {rrNoReply};
    }
    if (readResult != iorOK || reply.size() < RtuMinFrameLength) {
        return {rrIncomplete};
    }
    if (!RtuSoundFrame(reply)) {
        return {rrCrcError};
    }
    if ((reply[RtuFunctionIndex] & ExceptionFunctionBit) != 0) {
        return {rrException, reply[ByteCountIndex]};
    }
    return {rrOk};
}

} // namespace korvinta
