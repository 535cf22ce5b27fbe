/*
 * Turns a finished port packet into a TIOFailure: a failed write half decides first, then the read
 * half. Port errors copy the port's last system error number and message. A timeout is classed by
 * whether any byte arrived, and any other unsuccessful read maps through ProtocolResultOfPort.
 */
#include "drivers/IOFailure.h"

#include "ports/CommPort.h"

namespace korvinta {
namespace {

TIOFailure PortError(const TCommPortDriver& port, TProtocolIOResult result) {
    TIOFailure failure;
    failure.Cause = fcPortError;
    failure.Result = result;
    failure.OSErrorNumber = port.LastOSErrorNumber();
    failure.OSErrorMessage = port.LastOSErrorMessage();
    return failure;
}

} // namespace

TIOFailure PacketFailure(const TIOPacket& packet, const TCommPortDriver& port) {
    // A write half counts when it has a result or bytes to send; with BytesToWrite 0 and iorNone,
    // only the read is judged.
    const bool wrote = packet.WriteResult != iorNone || packet.BytesToWrite != 0;
    if (wrote && packet.WriteResult != iorOK) {
        return PortError(port, ProtocolResultOfPort(packet.WriteResult));
    }
    switch (packet.ReadResult) {
    case iorOK:
        return {};
    case iorTimeOut:
        // A timeout with 0 bytes received is no reply, while one after, say, 3 bytes is cut short;
        // neither takes a system error.
        return {packet.BytesReceived == 0 ? fcNoReply : fcCutShort, 0, ioTimeOut, 0, {}};
    case iorNone:
        if (packet.BytesToRead == 0) {
            return {}; // a command without a read half
        }
        break;
    case iorNotReady:
    case iorPortError:
        break;
    }
    return PortError(port, ProtocolResultOfPort(packet.ReadResult));
}

TIOFailure PortNotRunning(const TCommPortDriver& port) {
    return PortError(port, ioDriverError);
}

} // namespace korvinta
