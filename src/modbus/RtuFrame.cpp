#include "modbus/RtuFrame.h"

#include "modbus/Crc16.h"
#include "modbus/ModBusPdu.h"

#include <algorithm>

namespace korvinta {
namespace {

constexpr std::size_t FunctionIndex = 1;
constexpr std::size_t ByteCountIndex = 2;
constexpr std::int32_t CrcLength = 2;
// Replies that echo the request's address and quantity (or value): 8 bytes.
constexpr std::int32_t EchoLength = 8;
// The longest RTU frame: station, a PDU of at most 253 bytes, CRC.
constexpr std::int32_t MaxFrameLength = 256;
constexpr std::int32_t MaxStillToRead = MaxFrameLength - RtuHeaderLength;
// Station, function code and CRC: the shortest frame.
constexpr std::size_t MinFrameLength = 4;

} // namespace

std::int32_t RtuBytesStillToRead(const BYTES& reply) {
    if (reply.size() < static_cast<std::size_t>(RtuHeaderLength)) {
        return MaxStillToRead;
    }
    const std::uint8_t function = reply[FunctionIndex];
    if ((function & ExceptionFunctionBit) != 0) {
        return CrcLength;
    }
    switch (function) {
    case mfReadCoils:
    case mfReadDiscreteInputs:
    case mfReadHoldingRegisters:
    case mfReadInputRegisters:
        return std::min<std::int32_t>(reply[ByteCountIndex] + CrcLength, MaxStillToRead);
    case mfWriteSingleCoil:
    case mfWriteSingleRegister:
    case mfWriteMultipleCoils:
    case mfWriteMultipleRegisters:
    case mfDiagnostics:
        return EchoLength - RtuHeaderLength;
    case mfReadExceptionStatus:
        return CrcLength;
    default:
        return MaxStillToRead;
    }
}

TRtuReplyVerdict RtuReplyVerdict(const BYTES& reply, TIOResult readResult) {
    if (readResult == iorPortError || readResult == iorNotReady) {
        return {rrPortError};
    }
    if (reply.empty()) {
        return {rrNoReply};
    }
    if (readResult != iorOK || reply.size() < MinFrameLength) {
        return {rrIncomplete};
    }
    if (!CheckCrc16(reply)) {
        return {rrCrcError};
    }
    if ((reply[FunctionIndex] & ExceptionFunctionBit) != 0) {
        return {rrException, reply[ByteCountIndex]};
    }
    return {rrOk};
}

} // namespace korvinta
