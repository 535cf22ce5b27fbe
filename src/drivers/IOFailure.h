#pragma once

// Why an exchange with a device failed, kept up to the place that tells the user: the cause, the
// device's exception code, and the system's reason of a port error.

#include "drivers/PortResult.h"

#include <cstdint>
#include <string>

namespace korvinta {

class TCommPortDriver;

enum TIOFailureCause : std::uint8_t {
    fcNone = 0,
    fcNoReply = 1,     // nothing came back in time
    fcCutShort = 2,    // a reply began and stopped before its end
    fcCrcError = 3,    // a whole frame whose check sum is wrong
    fcBadReply = 4,    // a reply that is no answer to the request (wrong station, function, form)
    fcException = 5,   // the device refused the request with an exception code
    fcPortError = 6,   // the port failed, with the system's reason
    fcDriverError = 7, // the driver could not make the exchange (no port, a bad request)
};

struct TIOFailure {
    TIOFailureCause Cause = fcNone;
    std::uint8_t ExceptionCode = 0;  // fcException
    TProtocolIOResult Result = ioOk; // the driver's result of the exchange
    std::int32_t OSErrorNumber = 0;  // fcPortError, when the system gave one
    std::string OSErrorMessage;      // fcPortError

    bool operator==(const TIOFailure&) const = default;
};

// What a finished port command shows: a failed write or read half (a read that timed out after
// some bytes is cut short), else fcNone. Port errors take the port's last system error.
TIOFailure PacketFailure(const TIOPacket& packet, const TCommPortDriver& port);

// A port that did not run the command at all (closed meanwhile, or never opened).
TIOFailure PortNotRunning(const TCommPortDriver& port);

} // namespace korvinta
