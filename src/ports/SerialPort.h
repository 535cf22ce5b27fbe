#pragma once

#include "ports/CommPort.h"
#include "ports/LineMode.h"
#include "ports/SerialTimeouts.h"
#include "ports/SerialTypes.h"

#include <termios.h>

#include <atomic>
#include <mutex>
#include <string>

namespace korvinta {

// A serial line on a terminal device. COMPort is the device's full path (/dev/ttyUSB0, or a
// link to a pseudo-terminal). The port is opened exclusively and set to a raw line from the mode
// string; reads and writes run under time limits derived from Timeout.
//
// Port names: a name is accepted when it names an existing character device (it is not opened
// to check, since opening a line may toggle its modem lines); whether it is a terminal shows at
// opening. AcceptAnyPortName skips the check.
class TSerialPortDriver : public TCommPortDriver {
public:
    explicit TSerialPortDriver(TComponent* owner);
    ~TSerialPortDriver() override;

    std::string COMPort() const;
    // Stores an acceptable name; "(none)" and an empty text store an empty name; any other name
    // raises "<name>: Serial port does not exists!".
    void SetCOMPort(const std::string& name);

    std::int32_t Timeout() const { return timeout_.load(); }
    void SetTimeout(std::int32_t value);
    std::int32_t WriteReadDelay() const { return writeReadDelay_.load(); }
    void SetWriteReadDelay(std::int32_t value);

    TSerialBaudRate BaudRate() const { return line_.BaudRate(); }
    void SetBaudRate(TSerialBaudRate value);
    TSerialStopBits StopBits() const { return line_.StopBits(); }
    void SetStopBits(TSerialStopBits value);
    TSerialParity Paridade() const { return line_.Paridade(); }
    void SetParidade(TSerialParity value);
    TSerialDataBits DataBits() const { return line_.DataBits(); }
    void SetDataBits(TSerialDataBits value);

    // Restore the line settings found at opening when closing. May change while open.
    bool BackupPortSettings() const { return backupPortSettings_.load(); }
    void SetBackupPortSettings(bool value) { backupPortSettings_.store(value); }
    bool AcceptAnyPortName() const { return acceptAnyPortName_.load(); }
    void SetAcceptAnyPortName(bool value) { acceptAnyPortName_.store(value); }

    // The line settings as text, e.g. "baud=19200 parity=N stop=1 data=8".
    std::string ModeString() const { return line_.ModeString(); }

    bool SettingsValid() override;

protected:
    void ReadPacket(TIOPacket& packet) override;
    void WritePacket(TIOPacket& packet) override;
    void WriteReadPause() override;
    bool OpenPort() override;
    bool ClosePort() override;
    void PurgeBuffers() override;

private:
    // Whether name passes the port-name check; if not, error tells why (an errno value).
    bool PortNameAcceptable(const std::string& name, int& error) const;
    void CloseDevice();

    mutable std::mutex nameLock_;
    std::string comPort_;
    std::atomic<std::int32_t> timeout_{100};
    TLineMode line_;
    std::atomic<bool> acceptAnyPortName_{false};
    std::atomic<bool> backupPortSettings_{false};
    std::atomic<std::int32_t> writeReadDelay_{20};
    // The device state below is used with the IO lock held.
    termios savedSettings_{};
    TSerialTimeouts timeouts_;
    int fd_ = -1;
};

} // namespace korvinta
