#pragma once

#include "app/NetworkLink.h"
#include "ports/SerialTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvinta {

// The pause between sending a request and reading its answer that the program uses.
constexpr std::int32_t DefaultWriteReadDelay = 200;

// Everything a polling thread needs to reach the controller, named so that call sites read as
// what they mean.
struct TConnectionParams {
    std::string PortName;
    TSerialBaudRate BaudRate = br9600;
    TSerialDataBits DataBits = db8;
    TSerialParity Parity = spNone;
    TSerialStopBits StopBits = sb1;
    std::uint8_t CommunicationMode = 0; // 0 Modbus RTU, 1 West ASCII
    std::uint32_t Station = 1;          // the controller's Modbus address
    std::uint32_t ReadFunction = 3;
    std::uint32_t WriteFunction = 6;
    std::int32_t PollPeriod = 20; // seconds
    std::int32_t WriteReadDelay = DefaultWriteReadDelay;
    std::optional<TNetworkLink> Network; // set: over TCP/IP, not through PortName
};

// The link's name in texts: the port's name, or "host:port" over TCP/IP.
inline std::string LinkName(const TConnectionParams& params) {
    return params.Network ? NetworkLinkName(params.Network->Host, params.Network->TCPPort)
                          : params.PortName;
}

} // namespace korvinta
