/*
 * Turns a TProtocolIOResult into its identifier through a table indexed by the enumerator's
 * numeric value.
 */
#include "drivers/ProtocolTypes.h"

namespace korvinta {

const char* ProtocolIOResultName(TProtocolIOResult result) {
    // The entries follow the enum's fixed numbering from 0 through 25, so each entry's index
    // equals its enumerator's value.
    static const char* const names[] = {"ioNone",
                                        "ioDriverError",
                                        "ioCommError",
                                        "ioOk",
                                        "ioTimeOut",
                                        "ioIllegalFunction",
                                        "ioIllegalRegAddress",
                                        "ioIllegalValue",
                                        "ioPLCError",
                                        "ioTagError",
                                        "ioNullDriver",
                                        "ioIllegalRequest",
                                        "ioIllegalStationAddress",
                                        "ioObjectNotExists",
                                        "ioObjectAccessNotAllowed",
                                        "ioIllegalMemoryAddress",
                                        "ioUnknownError",
                                        "ioEmptyPacket",
                                        "ioPartialOk",
                                        "ioAcknowledge",
                                        "ioBusy",
                                        "ioNACK",
                                        "ioMemoryParityError",
                                        "ioGatewayUnavailable",
                                        "ioDeviceGatewayFailedToRespond",
                                        "ioReadOnlyProtocol"};
    const auto index = static_cast<unsigned>(result);
    // Values past the table, 26 and above, give "?" instead of reading beyond its end.
    return index < sizeof names / sizeof names[0] ? names[index] : "?";
}

} // namespace korvinta
