/*
 * Encodes Modbus request PDUs from a tag record and decodes the data of replies. BuildRequestPdu
 * picks a read or a write by whether values is empty. Every builder returns an empty vector rather
 * than a partial PDU when a check fails, so callers must test for empty. Words go high byte first
 * through PutWord, and packed bits put the lowest address in bit 0 of byte 0.
 */
#include "modbus/ModBusPdu.h"

#include <algorithm>
#include <cmath>

namespace korvinta {
namespace {

constexpr std::int64_t LastAddress = 0xFFFF;

void PutWord(BYTES& pdu, std::int64_t value) {
    pdu.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    pdu.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Whether count items from address stay inside the protocol's address space.
bool FitsAddressSpace(std::int64_t address, std::int64_t count) {
    // For example, address 65530 with count 6 ends at 65535 and fits, but count 7 ends at 65536
    // and fails; a count of 0 or below never fits.
    return address >= 0 && count >= 1 && address + count - 1 <= LastAddress;
}

// Function, start address, quantity: the reads 1 to 4.
BYTES RangeRequest(std::uint8_t function, std::int64_t address, std::int64_t quantity,
                   std::uint32_t maxQuantity) {
    // The quantity is checked against the function's limit first, so 126 holding registers give an
    // empty PDU even at address 0.
    if (quantity > maxQuantity || !FitsAddressSpace(address, quantity)) {
        return {};
    }
    BYTES pdu{function};
    PutWord(pdu, address);
    PutWord(pdu, quantity);
    return pdu;
}

BYTES ReadRequest(const TTagRec& rec) {
    switch (rec.ReadFunction) {
    case mfReadCoils:
    case mfReadDiscreteInputs:
        return RangeRequest(static_cast<std::uint8_t>(rec.ReadFunction), rec.Address, rec.Size,
                            MaxReadBits);
    case mfReadHoldingRegisters:
    case mfReadInputRegisters:
        return RangeRequest(static_cast<std::uint8_t>(rec.ReadFunction), rec.Address, rec.Size,
                            MaxReadRegisters);
    case mfReadExceptionStatus:
        return {mfReadExceptionStatus};
    case mfDiagnostics:
        // Sub-function 0 (return query data) with data 0.
        return {mfDiagnostics, 0x00, 0x00, 0x00, 0x00};
    default:
        return {};
    }
}

BYTES WriteSingleCoil(const TTagRec& rec, double value) {
    if (!FitsAddressSpace(rec.Address, 1)) {
        return {};
    }
    BYTES pdu{mfWriteSingleCoil};
    PutWord(pdu, rec.Address);
    // A NaN is not 0, so it switches the coil on.
    PutWord(pdu, value != 0.0 ? 0xFF00 : 0x0000);
    return pdu;
}

BYTES WriteSingleRegister(const TTagRec& rec, double value) {
    const std::optional<std::uint16_t> word = RegisterValue(value);
    if (!word || !FitsAddressSpace(rec.Address, 1)) {
        return {};
    }
    BYTES pdu{mfWriteSingleRegister};
    PutWord(pdu, rec.Address);
    PutWord(pdu, *word);
    return pdu;
}

// The byte count follows Size; the quantity is what the values cover of it.
BYTES WriteMultipleCoils(const TTagRec& rec, const TArrayOfDouble& values) {
    // Unlike the reads and single writes, the multiple writes start at Address plus OffSet,
    // widened to 64 bits so the sum cannot overflow.
    const std::int64_t start = std::int64_t{rec.Address} + rec.OffSet;
    // With Size 10 and 3 values, quantity is 3 while the byte count is BitBytes(10) = 2; bits
    // beyond the values stay 0.
    const std::int64_t quantity = std::min<std::int64_t>(rec.Size, std::ssize(values));
    if (rec.Size < 1 || static_cast<std::uint32_t>(rec.Size) > MaxWriteBits ||
        !FitsAddressSpace(start, quantity)) {
        return {};
    }
    const std::size_t byteCount = BitBytes(static_cast<std::size_t>(rec.Size));
    BYTES pdu{mfWriteMultipleCoils};
    PutWord(pdu, start);
    PutWord(pdu, quantity);
    pdu.push_back(static_cast<std::uint8_t>(byteCount));
    // Zero-fills the data bytes that follow the byte count, which sits at offset 5.
    pdu.resize(PduWriteDataOffset + byteCount, 0x00);
    for (std::int64_t i = 0; i < quantity; ++i) {
        if (values[static_cast<std::size_t>(i)] != 0.0) {
            // Bit i lands in data byte i/8 at position i%8; i = 9 sets bit 1 of the second data
            // byte.
            pdu[PduWriteDataOffset + static_cast<std::size_t>(i / 8)] |=
                static_cast<std::uint8_t>(1U << (i % 8));
        }
    }
    return pdu;
}

// Size registers, so at least Size values.
BYTES WriteMultipleRegisters(const TTagRec& rec, const TArrayOfDouble& values) {
    const std::int64_t start = std::int64_t{rec.Address} + rec.OffSet;
    // Values beyond Size are ignored; fewer than Size reject the request.
    if (rec.Size < 1 || static_cast<std::uint32_t>(rec.Size) > MaxWriteRegisters ||
        std::ssize(values) < rec.Size || !FitsAddressSpace(start, rec.Size)) {
        return {};
    }
    BYTES pdu{mfWriteMultipleRegisters};
    PutWord(pdu, start);
    PutWord(pdu, rec.Size);
    pdu.push_back(static_cast<std::uint8_t>(RegisterBytes(static_cast<std::size_t>(rec.Size))));
    for (std::size_t i = 0; i < static_cast<std::size_t>(rec.Size); ++i) {
        const std::optional<std::uint16_t> word = RegisterValue(values[i]);
        // One value that is not finite rejects the whole request, so no partial write is sent.
        if (!word) {
            return {};
        }
        PutWord(pdu, *word);
    }
    return pdu;
}

BYTES WriteRequest(const TTagRec& rec, const TArrayOfDouble& values) {
    switch (rec.WriteFunction) {
    case mfWriteSingleCoil:
        // BuildRequestPdu only calls this with a non-empty values, so front() exists; any further
        // values are ignored by the single writes.
        return WriteSingleCoil(rec, values.front());
    case mfWriteSingleRegister:
        return WriteSingleRegister(rec, values.front());
    case mfWriteMultipleCoils:
        return WriteMultipleCoils(rec, values);
    case mfWriteMultipleRegisters:
        return WriteMultipleRegisters(rec, values);
    default:
        return {};
    }
}

} // namespace

BYTES BuildRequestPdu(const TTagRec& tagRec, const TArrayOfDouble& values) {
    return values.empty() ? ReadRequest(tagRec) : WriteRequest(tagRec, values);
}

BYTES BuildStationRequestPdu(const TTagRec& tagRec, const TArrayOfDouble& values) {
    if (tagRec.Station < 0 || tagRec.Station > 255) {
        return {};
    }
    return BuildRequestPdu(tagRec, values);
}

std::optional<std::uint16_t> RegisterValue(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // Truncation comes before the modulo: -1.7 truncates to -1, fmod keeps -1, and adding 65536
    // gives 65535; 70000.9 gives 4464.
    double low = std::fmod(std::trunc(value), 65536.0);
    if (low < 0) {
        low += 65536.0;
    }
    return static_cast<std::uint16_t>(low);
}

std::uint16_t PduWord(std::span<const std::uint8_t> pdu, std::size_t offset) {
    // The check needs both bytes: with a size of 4, offset 3 returns 0.
    if (offset + 1 >= pdu.size()) {
        return 0;
    }
    return static_cast<std::uint16_t>((pdu[offset] << 8) | pdu[offset + 1]);
}

TArrayOfDouble UnpackBits(std::span<const std::uint8_t> data, std::size_t count) {
    TArrayOfDouble values(count, 0.0);
    // The loop stops where the data runs out, leaving the remaining items at the 0 they were
    // created with.
    for (std::size_t i = 0; i < count && i / 8 < data.size(); ++i) {
        values[i] = (data[i / 8] >> (i % 8)) & 1U;
    }
    return values;
}

TArrayOfDouble UnpackRegisters(std::span<const std::uint8_t> data, std::size_t count) {
    TArrayOfDouble values(count, 0.0);
    for (std::size_t i = 0; i < count && 2 * i + 1 < data.size(); ++i) {
        values[i] = PduWord(data, 2 * i);
    }
    return values;
}

TProtocolIOResult ExceptionCodeResult(std::uint8_t code) {
    switch (code) {
    case 1:
        return ioIllegalFunction;
    case 2:
        return ioIllegalRegAddress;
    case 3:
        return ioIllegalValue;
    case 4:
        return ioPLCError;
    case 5:
        return ioAcknowledge;
    case 6:
        return ioBusy;
    case 7:
        return ioNACK;
    case 8:
        return ioMemoryParityError;
    case 10:
        return ioGatewayUnavailable;
    case 11:
        return ioDeviceGatewayFailedToRespond;
    default:
        // Codes 9, 0 and anything above 11 land here.
        return ioCommError;
    }
}

} // namespace korvinta
