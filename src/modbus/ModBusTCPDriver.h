#pragma once

#include "modbus/ModBusDriver.h"

#include <atomic>
#include <cstdint>

namespace korvinta {

// Modbus TCP: each frame is the MBAP header (transaction id, protocol id 0, length of what
// follows, unit id) and the protocol data unit. The station of a tag is the unit id. A reply is
// read as its header and function code first; its length is checked before the rest is read
// (protocol id 0, and 2..254 bytes after the length field). A sound reply with another
// transaction id is a late answer to an earlier request: it is dropped and the next one read.
class TModBusTCPDriver : public TModBusDriver {
public:
    explicit TModBusTCPDriver(TComponent* owner);

    // MBAP header with a new transaction id, then the PDU. Empty when the PDU cannot be made,
    // and for a unit id outside 0 to 255.
    void BuildRequest(const TTagRec& tagRec, const TArrayOfDouble& values, BYTES& request) override;
    // Checks the port's results and the header against the request, then interprets the reply.
    TProtocolIOResult ParseReply(const TIOPacket& packet, TArrayOfDouble& values) override;
    // What the header's length field still announces; 0 for a header that is not sound.
    std::int32_t BytesStillToRead(const BYTES& reply) override;
    bool StaleReply(const BYTES& request, const BYTES& header) const override;

private:
    std::atomic<std::uint16_t> transaction_{0};
};

} // namespace korvinta
