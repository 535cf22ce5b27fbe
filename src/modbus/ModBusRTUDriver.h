#pragma once

#include "modbus/ModBusDriver.h"

#include <cstdint>

namespace korvinta {

// Modbus RTU: each frame is the station byte, the protocol data unit and a CRC-16 (low byte
// first). A reply is read as its first 3 bytes (station, function, byte count or exception code
// or first data byte), then the rest that they announce.
class TModBusRTUDriver : public TModBusDriver {
public:
    explicit TModBusRTUDriver(TComponent* owner);

    // A write to station 0 goes to every station and nobody answers it.
    bool SupportsBroadcastWrite() override;
    // Station, PDU, CRC. Empty when the PDU cannot be made, and for a station outside 0 to 255,
    // whose low 8 bits would name another station (or all of them).
    void BuildRequest(const TTagRec& tagRec, const TArrayOfDouble& values, BYTES& request) override;
    // Checks the port's results, the station and both CRCs, then interprets the reply.
    TProtocolIOResult ParseReply(const TIOPacket& packet, TArrayOfDouble& values) override;
    // Bytes still missing after the 3-byte header; never more than the longest frame can still
    // hold, whatever the header claims.
    std::int32_t BytesStillToRead(const BYTES& reply) override;
    TIOFailureCause SpoiledReplyCause(const BYTES& reply) const override;
};

} // namespace korvinta
