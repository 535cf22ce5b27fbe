/*
 * Drives a terminal device as a serial line. COMPort, Timeout and WriteReadDelay change under the
 * IO lock and only after EnsureInactive. OpenPort checks the name and mode, opens the device
 * non-blocking, locks it, applies a raw line from the mode string and keeps the settings it found;
 * CloseDevice drops RTS and DTR, may restore those settings, releases exclusive use and closes.
 * ReadPacket and WritePacket run TimedRead and TimedWrite with limits fixed from Timeout at
 * opening.
 */
#include "ports/SerialPort.h"

#include "platform/Exception.h"
#include "ports/LineSettings.h"
#include "ports/ModeString.h"
#include "ports/TimedIO.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace korvinta {

TSerialPortDriver::TSerialPortDriver(TComponent* owner) : TCommPortDriver(owner) {}

TSerialPortDriver::~TSerialPortDriver() {
    // Released without BeforeDestruction the base cannot close us any more.
    CloseDevice();
}

std::string TSerialPortDriver::COMPort() const {
    // nameLock_ lets COMPort be read without the IO lock while SetCOMPort, holding the IO lock,
    // writes it.
    std::lock_guard lock(nameLock_);
    return comPort_;
}

void TSerialPortDriver::SetCOMPort(const std::string& name) {
    std::lock_guard io(IOLock());
    EnsureInactive();
    int error = 0;
    std::string stored;
    // An acceptable name, or any name when AcceptAnyPortName is on, is stored as given.
    if (PortNameAcceptable(name, error)) {
        stored = name;
    } else if (!name.empty() && name != "(none)") {
        throw Exception(name + ": Serial port does not exists!");
    }
    std::lock_guard lock(nameLock_);
    comPort_ = stored;
}

void TSerialPortDriver::SetTimeout(std::int32_t value) {
    std::lock_guard io(IOLock());
    EnsureInactive();
    timeout_.store(value);
}

void TSerialPortDriver::SetWriteReadDelay(std::int32_t value) {
    std::lock_guard io(IOLock());
    EnsureInactive();
    writeReadDelay_.store(value);
}

void TSerialPortDriver::SetBaudRate(TSerialBaudRate value) {
    ChangeCheckedSetting([this, value] { return line_.SetBaudRate(value); });
}

void TSerialPortDriver::SetStopBits(TSerialStopBits value) {
    ChangeCheckedSetting([this, value] { return line_.SetStopBits(value); });
}

void TSerialPortDriver::SetParidade(TSerialParity value) {
    ChangeCheckedSetting([this, value] { return line_.SetParidade(value); });
}

void TSerialPortDriver::SetDataBits(TSerialDataBits value) {
    ChangeCheckedSetting([this, value] { return line_.SetDataBits(value); });
}

bool TSerialPortDriver::PortNameAcceptable(const std::string& name, int& error) const {
    if (AcceptAnyPortName()) {
        return true;
    }
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISCHR(status.st_mode)) {
        error = ENOTTY;
        return false;
    }
    return true;
}

// The same checks OpenPort makes, without opening the device.
bool TSerialPortDriver::SettingsValid() {
    int error = 0;
    return PortNameAcceptable(COMPort(), error) && ParseModeString(ModeString()).has_value();
}

bool TSerialPortDriver::OpenPort() {
    // Opening an open port succeeds at once, so the device is never opened twice.
    if (fd_ >= 0) {
        return true;
    }
    // Limits are fixed at opening: Timeout 100 gives an interval of 100 ms, multipliers of 2 and
    // constants of 25 ms.
    timeouts_ = SerialTimeoutsFor(Timeout());
    const std::string path = COMPort();
    int error = 0;
    if (!PortNameAcceptable(path, error)) {
        RecordOSError(error);
        return false;
    }
    const auto line = ParseModeString(ModeString());
    if (!line) {
        RecordOSError(EINVAL);
        return false;
    }
    // O_NONBLOCK keeps open from waiting on the modem's carrier and, with VMIN 1, lets an empty
    // line read as EAGAIN; O_NOCTTY keeps the line from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        RecordOSError(errno);
        return false;
    }
    // The lock keeps out other users that honour it, root included; TIOCEXCL all others. It is
    // set only once the lock is ours, so a failed attempt never clears another user's.
    termios found{};
    if (::tcgetattr(fd, &found) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::ioctl(fd, TIOCEXCL) != 0) {
        // flock reports a lock held elsewhere as EWOULDBLOCK, which is recorded as EBUSY, a port
        // in use.
        RecordOSError(errno == EWOULDBLOCK ? EBUSY : errno);
        ::close(fd);
        return false;
    }
    // Starting from the found settings keeps the fields ApplyLineSettings does not touch.
    termios wanted = found;
    ApplyLineSettings(*line, wanted);
    if (::tcsetattr(fd, TCSANOW, &wanted) != 0) {
        RecordOSError(errno);
        // The found settings are put back only when restoring is asked for, as in CloseDevice.
        if (BackupPortSettings()) {
            ::tcsetattr(fd, TCSANOW, &found);
        }
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    // savedSettings_ and fd_ are set only on full success, so a failed open leaves the driver
    // closed.
    savedSettings_ = found;
    fd_ = fd;
    ClearBuffers();
    return true;
}

bool TSerialPortDriver::ClosePort() {
    CloseDevice();
    return true;
}

void TSerialPortDriver::CloseDevice() {
    // Closing a closed port does nothing, which lets both ClosePort and the destructor call this.
    if (fd_ < 0) {
        return;
    }
    // Modem-line and settings calls fail on pseudo-terminals and on a device that is gone; the
    // line is closed all the same.
    int lines = TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIC, &lines);
    lines = TIOCM_DTR;
    ::ioctl(fd_, TIOCMBIC, &lines);
    if (BackupPortSettings()) {
        ::tcsetattr(fd_, TCSANOW, &savedSettings_);
    }
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    // Reset so that a later close, or the destructor, does nothing more.
    fd_ = -1;
}

void TSerialPortDriver::ReadPacket(TIOPacket& packet) {
    std::uint32_t attempts = 0;
    packet.BytesReceived = 0;
    // Never reads past ReadBuffer: BytesToRead 10 with an 8-byte buffer asks for 8.
    const std::uint32_t wanted = std::min<std::uint32_t>(
        packet.BytesToRead, static_cast<std::uint32_t>(packet.ReadBuffer.size()));
    // Each attempt asks only for what is still missing, with a total limit grown from it: 6
    // missing at Timeout 100 gives 2·6 + 25 = 37 ms.
    while (packet.BytesReceived < wanted && attempts < packet.ReadAttempts) {
        const std::uint32_t missing = wanted - packet.BytesReceived;
        const std::int64_t totalMs =
            std::int64_t{timeouts_.ReadTotalMultiplier} * missing + timeouts_.ReadTotalConstant;
        packet.BytesReceived += TimedRead(fd_, packet.ReadBuffer.data() + packet.BytesReceived,
                                          missing, totalMs, timeouts_.ReadInterval);
        ++attempts;
    }
    // Overwritten with the attempts actually used, e.g. 1 when the first read got everything.
    packet.ReadAttempts = attempts;
    // Success needs the full BytesToRead; a short count after all attempts is a timeout and may
    // clear the buffers.
    if (packet.BytesReceived < packet.BytesToRead) {
        packet.ReadResult = iorTimeOut;
        if (ClearBuffersOnCommErrors()) {
            ClearBuffers();
        }
    } else {
        packet.ReadResult = iorOK;
    }
    if (packet.ReadResult != iorOK) {
        ReportCommError(false, packet.ReadResult);
    }
}

void TSerialPortDriver::WritePacket(TIOPacket& packet) {
    // Never read past the caller's buffer; bytes asked for but not there are not written.
    const std::uint32_t available = std::min<std::uint32_t>(
        packet.BytesToWrite, static_cast<std::uint32_t>(packet.WriteBuffer.size()));
    // The device's own limit, and the wait for it, whichever ends first.
    const std::int64_t limitMs = std::min<std::int64_t>(
        std::int64_t{timeouts_.WriteTotalMultiplier} * available + timeouts_.WriteTotalConstant,
        Timeout());
    // With 10 bytes at Timeout 100 the limit is min(2·10 + 25, 100) = 45 ms.
    packet.BytesWritten = TimedWrite(fd_, packet.WriteBuffer.data(), available, limitMs);
    // A write cut short by its time limit has failed, whatever part of it went out.
    if (packet.BytesWritten == packet.BytesToWrite) {
        packet.WriteResult = iorOK;
    } else {
        // As with a read, a short write may clear the buffers, and it is reported with true for
        // the write direction.
        packet.WriteResult = iorTimeOut;
        if (ClearBuffersOnCommErrors()) {
            ClearBuffers();
        }
        ReportCommError(true, packet.WriteResult);
    }
}

void TSerialPortDriver::WriteReadPause() {
    // The pause between writing a request and reading its reply; 0 or a negative value skips it.
    const std::int32_t delay = WriteReadDelay();
    if (delay > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
}

void TSerialPortDriver::PurgeBuffers() {
    if (fd_ < 0) {
        return;
    }
    // BoundedDrain gets Timeout as its bound before tcflush discards both the unread input and the
    // untransmitted output.
    BoundedDrain(fd_, Timeout());
    ::tcflush(fd_, TCIOFLUSH);
}

} // namespace korvinta
