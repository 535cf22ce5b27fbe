// The interpretation of replies that every framing shares: values, results and station memory.

#include "modbus/ModBusDriver.h"

#include "modbus/ModBusPdu.h"

#include <algorithm>

namespace korvinta {
namespace {

// Whether the request PDU holds all fields its function needs; the others are no requests of
// this driver.
bool RequestComplete(std::span<const std::uint8_t> request) {
    if (request.empty()) {
        return false;
    }
    switch (request[0]) {
    case mfReadExceptionStatus:
        return true;
    case mfReadCoils:
    case mfReadDiscreteInputs:
    case mfReadHoldingRegisters:
    case mfReadInputRegisters:
    case mfWriteSingleCoil:
    case mfWriteSingleRegister:
    case mfDiagnostics:
        return request.size() >= PduQuantityOffset + 2;
    case mfWriteMultipleCoils:
    case mfWriteMultipleRegisters:
        return request.size() >= PduWriteDataOffset;
    default:
        return false;
    }
}

// Items a request covers: 1 for the single writes, the quantity field for the ranges.
std::uint16_t RequestQuantity(std::span<const std::uint8_t> request) {
    switch (request[0]) {
    case mfWriteSingleCoil:
    case mfWriteSingleRegister:
        return 1;
    case mfReadExceptionStatus:
    case mfDiagnostics:
        return 0;
    default:
        return PduWord(request, PduQuantityOffset);
    }
}

// Stores values as read, or records the failure, on an area (if there is one).
void Record(TPLCMemoryManager* area, std::uint16_t start, std::uint16_t quantity,
            const TArrayOfDouble& values, TProtocolIOResult result) {
    if (area == nullptr) {
        return;
    }
    if (result == ioOk) {
        area->StoreValues(start, quantity, 1, values, result);
    } else {
        area->MarkFault(start, quantity, 1, result);
    }
}

} // namespace

TProtocolIOResult TModBusDriver::InterpretReply(const TModBusReplyView& reply,
                                                TProtocolIOResult result, TArrayOfDouble& values) {
    values.clear();
    if (!RequestComplete(reply.Request)) {
        return ioDriverError;
    }
    if (reply.Reply.empty()) {
        return ioCommError;
    }
    const std::uint8_t function = reply.Request[0];
    const std::uint16_t start = PduWord(reply.Request, PduAddressOffset);
    const std::uint16_t quantity = RequestQuantity(reply.Request);
    TModBusPLC* plc = FindStation(reply.Station);

    if (reply.Reply[0] != function) {
        // An exception reply, or (only when the framing let it through) an answer to another
        // request. Reads record the failure; writes record nothing.
        result = (reply.Reply[0] & ExceptionFunctionBit) != 0 && reply.Reply.size() > 1
                     ? ExceptionCodeResult(reply.Reply[1])
                     : ioCommError;
        Record(plc != nullptr ? plc->ReadArea(function) : nullptr, start, quantity, {}, result);
        return result;
    }

    const std::span<const std::uint8_t> writeData =
        reply.Request.subspan(std::min(PduWriteDataOffset, reply.Request.size()));
    switch (function) {
    case mfReadCoils:
    case mfReadDiscreteInputs:
    case mfReadHoldingRegisters:
    case mfReadInputRegisters:
        if (result == ioOk) {
            const bool bits = function == mfReadCoils || function == mfReadDiscreteInputs;
            const std::span<const std::uint8_t> data =
                reply.Reply.subspan(std::min(PduReplyDataOffset, reply.Reply.size()));
            // A reply shorter than the quantity asked for is no answer: nothing in it may be
            // taken for the missing items.
            if (data.size() < (bits ? BitBytes(quantity) : RegisterBytes(quantity))) {
                result = ioCommError;
            } else {
                values = bits ? UnpackBits(data, quantity) : UnpackRegisters(data, quantity);
            }
        }
        Record(plc != nullptr ? plc->ReadArea(function) : nullptr, start, quantity, values, result);
        return result;
    case mfWriteSingleCoil:
        if (result == ioOk) {
            values = {PduWord(reply.Request, PduQuantityOffset) != 0 ? 1.0 : 0.0};
        }
        break;
    case mfWriteSingleRegister:
        if (result == ioOk) {
            values = {static_cast<double>(PduWord(reply.Request, PduQuantityOffset))};
        }
        break;
    case mfWriteMultipleCoils:
        if (result == ioOk) {
            values = UnpackBits(writeData, quantity);
        }
        break;
    case mfWriteMultipleRegisters:
        if (result == ioOk) {
            values = UnpackRegisters(writeData, quantity);
        }
        break;
    case mfDiagnostics:
        // The device echoes the query it was sent.
        if (result == ioOk && !std::equal(reply.Reply.begin(), reply.Reply.end(),
                                          reply.Request.begin(), reply.Request.end())) {
            result = ioCommError;
        }
        return result;
    default: // read exception status: the status byte is not kept
        return result;
    }
    // Written values land in station memory as if read back.
    Record(plc != nullptr ? plc->WriteArea(function) : nullptr, start, quantity, values, result);
    return result;
}

} // namespace korvinta
