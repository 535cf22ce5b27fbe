#pragma once

#include "ports/SerialTypes.h"
#include "ports/TcpPort.h"
#include "ports/TelnetFilter.h"

#include <atomic>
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

    TSerialBaudRate BaudRate() const { return baudRate_.load(); }
    void SetBaudRate(TSerialBaudRate value);
    TSerialStopBits StopBits() const { return stopBits_.load(); }
    void SetStopBits(TSerialStopBits value);
    TSerialParity Paridade() const { return paridade_.load(); }
    void SetParidade(TSerialParity value);
    TSerialDataBits DataBits() const { return dataBits_.load(); }
    void SetDataBits(TSerialDataBits value);

    // The line settings as text, e.g. "baud=19200 parity=N stop=1 data=8".
    std::string ModeString() const;

protected:
    int StartSession(int fd) override;
    std::uint32_t TakeInput(std::uint8_t* bytes, std::uint32_t count) override;
    BYTES WireBytes(const std::uint8_t* data, std::uint32_t count) override;

private:
    template <class T> void SetLineSetting(std::atomic<T>& field, T value);

    std::atomic<TSerialBaudRate> baudRate_{br19200};
    std::atomic<TSerialStopBits> stopBits_{sb1};
    std::atomic<TSerialParity> paridade_{spNone};
    std::atomic<TSerialDataBits> dataBits_{db8};
    TTelnetFilter filter_; // with the IO lock held, or on the connection thread before it counts
};

} // namespace korvinta
