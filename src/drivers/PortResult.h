#pragma once

// The one mapping from a port command's half to a protocol result. Where a protocol keeps a
// different answer for a case, it says so at its own place.

#include "drivers/ProtocolTypes.h"
#include "ports/CommTypes.h"

namespace korvinta {

// iorOK → ioOk, iorTimeOut → ioTimeOut, iorPortError → ioCommError, iorNotReady and iorNone →
// ioDriverError.
constexpr TProtocolIOResult ProtocolResultOfPort(TIOResult result) {
    switch (result) {
    case iorOK:
        return ioOk;
    case iorTimeOut:
        return ioTimeOut;
    case iorPortError:
        return ioCommError;
    case iorNotReady:
    case iorNone:
        break;
    }
    return ioDriverError;
}

// The result of a whole exchange: its write's, else its read's.
constexpr TProtocolIOResult ProtocolResultOfExchange(const TIOPacket& packet) {
    const TProtocolIOResult written = ProtocolResultOfPort(packet.WriteResult);
    return written == ioOk ? ProtocolResultOfPort(packet.ReadResult) : written;
}

} // namespace korvinta
