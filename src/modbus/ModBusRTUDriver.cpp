#include "modbus/ModBusRTUDriver.h"

#include "drivers/PortResult.h"
#include "modbus/Crc16.h"
#include "modbus/ModBusPdu.h"
#include "modbus/RtuFrame.h"

namespace korvinta {
namespace {

constexpr std::size_t StationIndex = 0;

// The PDU of a frame: after the station byte, up to the CRC when cutCrc.
std::span<const std::uint8_t> FramePdu(const BYTES& frame, bool cutCrc) {
    const std::size_t end =
        cutCrc && frame.size() >= RtuMinFrameLength ? frame.size() - RtuCrcLength : frame.size();
    return std::span<const std::uint8_t>(frame).subspan(StationIndex + 1, end - StationIndex - 1);
}

} // namespace

TModBusRTUDriver::TModBusRTUDriver(TComponent* owner) : TModBusDriver(owner) {
    SetReplyHeaderLength(RtuHeaderLength);
    SetFunctionCodeOffset(static_cast<std::int32_t>(RtuFunctionIndex));
}

bool TModBusRTUDriver::SupportsBroadcastWrite() {
    return true;
}

void TModBusRTUDriver::BuildRequest(const TTagRec& tagRec, const TArrayOfDouble& values,
                                    BYTES& request) {
    request.clear();
    const BYTES pdu = BuildStationRequestPdu(tagRec, values);
    if (pdu.empty()) {
        return;
    }
    request.reserve(1 + pdu.size() + RtuCrcLength);
    request.push_back(static_cast<std::uint8_t>(tagRec.Station));
    request.insert(request.end(), pdu.begin(), pdu.end());
    request.resize(request.size() + RtuCrcLength);
    AppendCrc16(request);
}

TProtocolIOResult TModBusRTUDriver::ParseReply(const TIOPacket& packet, TArrayOfDouble& values) {
    values.clear();
    const TProtocolIOResult result = ProtocolResultOfExchange(packet);
    const BYTES& request = packet.WriteBuffer;
    const BYTES& reply = packet.ReadBuffer;
    if (request.empty() || reply.empty()) {
        return ioDriverError;
    }
    // Another station's frame says nothing about ours.
    if (reply[StationIndex] != request[StationIndex]) {
        return result == ioOk ? ioCommError : result;
    }
    if (result == ioOk && !(RtuSoundFrame(request) && RtuSoundFrame(reply))) {
        return ioCommError;
    }
    // After a failed exchange only the function code and exception code are looked at, and the
    // reply may end anywhere: it is passed whole.
    TModBusReplyView view;
    view.Station = request[StationIndex];
    view.Request = FramePdu(request, true);
    view.Reply = FramePdu(reply, result == ioOk);
    return InterpretReply(view, result, values);
}

TIOFailureCause TModBusRTUDriver::SpoiledReplyCause(const BYTES& reply) const {
    return reply.size() >= RtuMinFrameLength && !RtuSoundFrame(reply) ? fcCrcError : fcBadReply;
}

std::int32_t TModBusRTUDriver::BytesStillToRead(const BYTES& reply) {
    return RtuBytesStillToRead(reply);
}

} // namespace korvinta
