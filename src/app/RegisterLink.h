#pragma once

#include "app/ConnectionParams.h"
#include "drivers/IOFailure.h"
#include "drivers/ProtocolTypes.h"
#include "platform/Object.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace korvinta {

class TSerialPortDriver;
class TProtocolDriver;
class TModBusRTUDriver;
class TWestASCIIDriver;
class TPLCTagNumber;

// One read of a register: the tag's value, or why there is none.
struct TRegisterRead {
    std::optional<double> Value;
    TIOFailure Failure; // fcNone when read
};

// A link to the controller that reads and writes one register at a time: the serial port, the
// protocol driver over it (Modbus RTU or West ASCII by the communication mode) and one numeric
// tag, wired once for the polling thread and the controller search. The port is what a network
// link replaces; the driver and the tag stay.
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

    // Opens the port; false when it did not, with the system's reason on the port.
    bool Open();
    void Close();

    TSerialPortDriver& Port() { return *port_; }
    const TSerialPortDriver& Port() const { return *port_; }
    TPLCTagNumber& Tag() { return *tag_; }

    // Through the tag, synchronously; a raising read counts as the driver's error.
    TRegisterRead Read(std::uint32_t address, TTagType type);
    // Whether the controller took the value; why not in *failure when given.
    bool Write(std::uint32_t address, std::int32_t value, TTagType type,
               TIOFailure* failure = nullptr);

private:
    TIOFailure Failure(TProtocolIOResult result) const;

    TOwned<TSerialPortDriver> port_;
    TOwned<TModBusRTUDriver> rtuDriver_;
    TOwned<TWestASCIIDriver> westDriver_;
    TOwned<TPLCTagNumber> tag_;
    TProtocolDriver* driver_ = nullptr;
};

} // namespace korvinta
