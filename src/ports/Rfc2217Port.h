#pragma once

#include "ports/LineMode.h"
#include "ports/SerialTypes.h"
#include "ports/TcpPort.h"
#include "ports/TelnetFilter.h"

#include <string>

namespace korvinta {

// A serial line behind a gateway that speaks RFC 2217 (telnet with the COM-PORT option): the TCP
// port, with the line settings sent to the gateway on every connection and the telnet layer
// taken off the data both ways (IAC escaped, negotiations answered).
//
// The line settings are those of the serial port (BaudRate, DataBits, Paridade, StopBits) and
// are set while the port is closed. Threads and lifetime as TTCPPortDriver.
class TRFC2217PortDriver : public TTCPPortDriver {
public:
    explicit TRFC2217PortDriver(TComponent* owner);

    TSerialBaudRate BaudRate() const { return line_.BaudRate(); }
    void SetBaudRate(TSerialBaudRate value);
    TSerialStopBits StopBits() const { return line_.StopBits(); }
    void SetStopBits(TSerialStopBits value);
    TSerialParity Paridade() const { return line_.Paridade(); }
    void SetParidade(TSerialParity value);
    TSerialDataBits DataBits() const { return line_.DataBits(); }
    void SetDataBits(TSerialDataBits value);

    // The line settings as text, e.g. "baud=19200 parity=N stop=1 data=8".
    std::string ModeString() const { return line_.ModeString(); }

protected:
    int StartSession(int fd, int cancelFd) override;
    std::uint32_t TakeInput(std::uint8_t* bytes, std::uint32_t count) override;
    BYTES WireBytes(const std::uint8_t* data, std::uint32_t count) override;

private:
    TLineMode line_;
    TTelnetFilter filter_; // with the IO lock held, or on the connection thread before it counts
};

} // namespace korvinta
