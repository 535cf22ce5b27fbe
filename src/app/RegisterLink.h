#pragma once

#include "app/ConnectionParams.h"
#include "drivers/IOFailure.h"
#include "drivers/ProtocolTypes.h"
#include "platform/Object.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace korvinta {

class TCommPortDriver;
class TConnectAbort;
class TSerialPortDriver;
class TTCPPortDriver;
class TRFC2217PortDriver;
class TProtocolDriver;
class TModBusRTUDriver;
class TModBusTCPDriver;
class TWestASCIIDriver;
class TPLCTagNumber;

// One read of a register: the tag's value, or why there is none.
struct TRegisterRead {
    std::optional<double> Value;
    TIOFailure Failure; // fcNone when read
};

// A link to the controller that reads and writes one register at a time: the port, the protocol
// driver over it and one numeric tag, wired once for the polling thread and the controller
// search. The port is the serial line, or over TCP/IP a TCP port (Modbus TCP, RTU through a
// transparent gateway) or an RFC 2217 port that sends the line settings to the gateway. The
// driver is Modbus TCP for Modbus TCP, else Modbus RTU or West ASCII by the communication mode.
//
// A network port opens with name resolution and connecting (up to its connect time limit) on
// the caller's thread's behalf, so Open is never called on the GUI thread for one. Once open it
// reconnects by itself after a lost connection.
//
// Built and released on one thread; used by one thread at a time. Releasing closes the port and
// releases tag, driver and port in that order.
class TRegisterLink {
public:
    // Builds the stack for these settings; the port stays closed. A port name that names no
    // device raises Exception.
    explicit TRegisterLink(const TConnectionParams& params);
    ~TRegisterLink();
    TRegisterLink(const TRegisterLink&) = delete;
    TRegisterLink& operator=(const TRegisterLink&) = delete;

    // Lets another thread end the next open of a network port at once; a serial line opens at
    // once anyway.
    void SetConnectAbort(std::shared_ptr<TConnectAbort> abort);
    // Opens the port; false when it did not, with the system's reason on the port.
    bool Open();
    void Close();

    TCommPortDriver& Port() { return *port_; }
    const TCommPortDriver& Port() const { return *port_; }
    // The port when it is a serial line, else null.
    TSerialPortDriver* SerialPort() { return serial_; }
    // Whether the port is there to be used: the serial line's name is listed, the network
    // connection is made.
    bool Present() const;
    // For the next open (the port closed): the speed of the serial line or of the RFC 2217
    // gateway's line, and the longest wait for a reply there; over TCP/IP the network's own
    // delay is added. Raises when the port refuses the speed.
    void SetLine(TSerialBaudRate baudRate, std::chrono::milliseconds replyLimit);
    // The network port finds its connection again by itself; a serial port is reopened.
    bool Reconnects() const { return tcp_ != nullptr; }
    TPLCTagNumber& Tag() { return *tag_; }

    // Through the tag, synchronously; a raising read counts as the driver's error.
    TRegisterRead Read(std::uint32_t address, TTagType type);
    // Whether the controller took the value; why not in *failure when given.
    bool Write(std::uint32_t address, std::int32_t value, TTagType type,
               TIOFailure* failure = nullptr);

private:
    TIOFailure Failure(TProtocolIOResult result) const;

    void BuildPort(const TConnectionParams& params);

    TOwned<TCommPortDriver> port_;
    TSerialPortDriver* serial_ = nullptr;   // port_, when a serial line
    TTCPPortDriver* tcp_ = nullptr;         // port_, when over TCP/IP
    TRFC2217PortDriver* rfc2217_ = nullptr; // port_, when through an RFC 2217 gateway
    TOwned<TModBusRTUDriver> rtuDriver_;
    TOwned<TModBusTCPDriver> tcpDriver_;
    TOwned<TWestASCIIDriver> westDriver_;
    TOwned<TPLCTagNumber> tag_;
    TProtocolDriver* driver_ = nullptr;
};

} // namespace korvinta
