#pragma once

#include "ports/SerialTypes.h"

#include <atomic>
#include <string>

namespace korvinta {

// The four settings of a serial line as a port keeps them (speed, data bits, parity, stop bits),
// read from any thread. A change that would make no valid mode is refused and leaves the
// setting as it was.
class TLineMode {
public:
    TSerialBaudRate BaudRate() const { return baudRate_.load(); }
    TSerialStopBits StopBits() const { return stopBits_.load(); }
    TSerialParity Paridade() const { return paridade_.load(); }
    TSerialDataBits DataBits() const { return dataBits_.load(); }

    // false, and nothing changed, when the mode would not be valid.
    bool SetBaudRate(TSerialBaudRate value);
    bool SetStopBits(TSerialStopBits value);
    bool SetParidade(TSerialParity value);
    bool SetDataBits(TSerialDataBits value);

    // The settings as text, e.g. "baud=19200 parity=N stop=1 data=8".
    std::string ModeString() const;

private:
    template <class T> bool Set(std::atomic<T>& field, T value);

    std::atomic<TSerialBaudRate> baudRate_{br19200};
    std::atomic<TSerialStopBits> stopBits_{sb1};
    std::atomic<TSerialParity> paridade_{spNone};
    std::atomic<TSerialDataBits> dataBits_{db8};
};

} // namespace korvinta
