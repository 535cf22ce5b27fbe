#pragma once

#include "ports/CommPort.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvinta {

// A port without a device: reads deliver ReadReply (or fail with a time-out when it is shorter
// than asked), writes take everything, and every device operation is recorded in Calls.
// Calls is written with the IO lock held: read it while no command runs.
class TScriptedPort : public TCommPortDriver {
public:
    explicit TScriptedPort(TComponent* owner = nullptr) : TCommPortDriver(owner) {}

    using TCommPortDriver::CaptureOSError;
    using TCommPortDriver::EnsureInactive;
    using TCommPortDriver::RecordOSError;
    using TCommPortDriver::ReportCommError;

    BYTES ReadReply;
    TIOResult WriteOutcome = iorOK;
    bool OpenSucceeds = true;
    bool CloseSucceeds = true;
    bool ThrowInRead = false;
    std::vector<std::string> Calls;

protected:
    void ReadPacket(TIOPacket& packet) override {
        Calls.push_back("read");
        if (ThrowInRead) {
            throw std::runtime_error("device failure");
        }
        const std::size_t n = std::min<std::size_t>(ReadReply.size(), packet.BytesToRead);
        std::copy_n(ReadReply.begin(), n, packet.ReadBuffer.begin());
        packet.BytesReceived = static_cast<std::uint32_t>(n);
        packet.ReadAttempts = 1;
        packet.ReadResult = n == packet.BytesToRead ? iorOK : iorTimeOut;
        if (packet.ReadResult != iorOK) {
            ReportCommError(false, packet.ReadResult);
        }
    }
    void WritePacket(TIOPacket& packet) override {
        Calls.push_back("write");
        packet.WriteResult = WriteOutcome;
        packet.BytesWritten = WriteOutcome == iorOK ? packet.BytesToWrite : 0;
        if (WriteOutcome != iorOK) {
            ReportCommError(true, WriteOutcome);
        }
    }
    void WriteReadPause() override { Calls.push_back("pause"); }
    bool OpenPort() override {
        Calls.push_back("open");
        if (!OpenSucceeds) {
            RecordOSError(ENOENT);
        }
        return OpenSucceeds;
    }
    bool ClosePort() override {
        Calls.push_back("close");
        if (!CloseSucceeds) {
            RecordOSError(EIO);
        }
        return CloseSucceeds;
    }
    void PurgeBuffers() override { Calls.push_back("purge"); }
};

} // namespace korvinta
