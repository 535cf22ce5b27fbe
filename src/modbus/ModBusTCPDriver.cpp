#include "modbus/ModBusTCPDriver.h"

#include "drivers/PortResult.h"
#include "modbus/ModBusPdu.h"

namespace korvinta {
namespace {

// Transaction id, protocol id, length, unit id.
constexpr std::size_t MbapLength = 7;
constexpr std::size_t UnitIndex = 6;
// The length field counts the unit id and the PDU: at least a function code and one byte more,
// at most the longest PDU (253 bytes) and the unit id.
constexpr std::uint16_t MinLengthField = 3;
constexpr std::uint16_t MaxLengthField = 254;

std::uint16_t Word(const BYTES& frame, std::size_t at) {
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

// The header is in and says something a reply can be: protocol 0 and a possible length.
bool SoundHeader(const BYTES& reply) {
    if (reply.size() < MbapLength + 1) {
        return false;
    }
    const std::uint16_t length = Word(reply, 4);
    return Word(reply, 2) == 0 && length >= MinLengthField && length <= MaxLengthField;
}

std::span<const std::uint8_t> FramePdu(const BYTES& frame) {
    return std::span<const std::uint8_t>(frame).subspan(MbapLength);
}

} // namespace

TModBusTCPDriver::TModBusTCPDriver(TComponent* owner) : TModBusDriver(owner) {
    SetReplyHeaderLength(static_cast<std::int32_t>(MbapLength + 1));
    SetFunctionCodeOffset(static_cast<std::int32_t>(MbapLength));
}

void TModBusTCPDriver::BuildRequest(const TTagRec& tagRec, const TArrayOfDouble& values,
                                    BYTES& request) {
    request.clear();
    const BYTES pdu = BuildStationRequestPdu(tagRec, values);
    if (pdu.empty()) {
        return;
    }
    const std::uint16_t transaction = ++transaction_;
    const auto length = static_cast<std::uint16_t>(pdu.size() + 1);
    request = {static_cast<std::uint8_t>(transaction >> 8),
               static_cast<std::uint8_t>(transaction),
               0,
               0,
               static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(length),
               static_cast<std::uint8_t>(tagRec.Station)};
    request.insert(request.end(), pdu.begin(), pdu.end());
}

TProtocolIOResult TModBusTCPDriver::ParseReply(const TIOPacket& packet, TArrayOfDouble& values) {
    values.clear();
    const TProtocolIOResult result = ProtocolResultOfExchange(packet);
    const BYTES& request = packet.WriteBuffer;
    const BYTES& reply = packet.ReadBuffer;
    if (request.size() <= MbapLength || reply.empty()) {
        return ioDriverError;
    }
    if (reply.size() <= MbapLength || reply[UnitIndex] != request[UnitIndex]) {
        return result == ioOk ? ioCommError : result;
    }
    if (result == ioOk && (!SoundHeader(reply) || Word(reply, 0) != Word(request, 0) ||
                           Word(reply, 4) != reply.size() - (MbapLength - 1))) {
        return ioCommError;
    }
    TModBusReplyView view;
    view.Station = request[UnitIndex];
    view.Request = FramePdu(request);
    view.Reply = FramePdu(reply);
    return InterpretReply(view, result, values);
}

std::int32_t TModBusTCPDriver::BytesStillToRead(const BYTES& reply) {
    if (!SoundHeader(reply)) {
        return 0;
    }
    // The unit id and the function code are in already.
    const std::int32_t announced = Word(reply, 4) - 2;
    const auto read = static_cast<std::int32_t>(reply.size() - (MbapLength + 1));
    return announced > read ? announced - read : 0;
}

bool TModBusTCPDriver::StaleReply(const BYTES& request, const BYTES& header) const {
    return request.size() > MbapLength && SoundHeader(header) &&
           Word(header, 0) != Word(request, 0) && header[UnitIndex] == request[UnitIndex];
}

} // namespace korvinta
