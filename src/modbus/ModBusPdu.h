#pragma once

// The Modbus protocol data units (function code and data) that every framing carries: requests
// built from a tag record, the data of replies, and the exception codes.

#include "drivers/ProtocolTypes.h"
#include "ports/CommTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korvinta {

enum TModBusFunction : std::uint8_t {
    mfReadCoils = 1,
    mfReadDiscreteInputs = 2,
    mfReadHoldingRegisters = 3,
    mfReadInputRegisters = 4,
    mfWriteSingleCoil = 5,
    mfWriteSingleRegister = 6,
    mfReadExceptionStatus = 7,
    mfDiagnostics = 8,
    mfWriteMultipleCoils = 15,
    mfWriteMultipleRegisters = 16
};

// An exception reply carries the request's function code with this bit set.
constexpr std::uint8_t ExceptionFunctionBit = 0x80;

// The most items one request may carry: a PDU holds at most 253 bytes.
constexpr std::uint32_t MaxReadBits = 2000;
constexpr std::uint32_t MaxReadRegisters = 125;
constexpr std::uint32_t MaxWriteBits = 1968;
constexpr std::uint32_t MaxWriteRegisters = 123;

// Offsets in a request PDU (after the function code at 0).
constexpr std::size_t PduAddressOffset = 1;
constexpr std::size_t PduQuantityOffset = 3;  // also the value of functions 5 and 6
constexpr std::size_t PduWriteDataOffset = 6; // data of functions 15 and 16, after the byte count
// Offset of the data in a reply PDU to functions 1 to 4 (after the byte count).
constexpr std::size_t PduReplyDataOffset = 2;

// The request PDU for a tag record: a read by its ReadFunction when values is empty, else a write
// by its WriteFunction. Empty when the function is not one of 1 to 8, 15, 16 for its direction,
// and also when the request cannot be made as asked: a quantity of 0 or more than one frame
// holds, an address range outside 0 to 65535, fewer values than a function-16 write needs, or a
// register value that is not a finite number. A wrong address or a padded write would change
// registers nobody asked to change.
BYTES BuildRequestPdu(const TTagRec& tagRec, const TArrayOfDouble& values);
// The same, and empty too when the record's station is not 0 to 255: what a framing puts its
// station (or unit id) before.
BYTES BuildStationRequestPdu(const TTagRec& tagRec, const TArrayOfDouble& values);

// A value for a single register: truncated toward zero, its low 16 bits. No value for NaN and
// infinities.
std::optional<std::uint16_t> RegisterValue(double value);

// The 16-bit field at offset, high byte first; 0 when the bytes are not there.
std::uint16_t PduWord(std::span<const std::uint8_t> pdu, std::size_t offset);

// count items from packed data: bit i is bit (i mod 8) of byte (i div 8); register i is bytes
// 2i, 2i+1, high byte first. Items the data does not reach are 0.
TArrayOfDouble UnpackBits(std::span<const std::uint8_t> data, std::size_t count);
TArrayOfDouble UnpackRegisters(std::span<const std::uint8_t> data, std::size_t count);

// Data bytes that count bits or registers take.
constexpr std::size_t BitBytes(std::size_t count) {
    return (count + 7) / 8;
}
constexpr std::size_t RegisterBytes(std::size_t count) {
    return count * 2;
}

// The result an exception code stands for; ioCommError for codes the protocol does not define.
TProtocolIOResult ExceptionCodeResult(std::uint8_t code);

} // namespace korvinta
