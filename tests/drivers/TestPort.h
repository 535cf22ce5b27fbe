#pragma once

#include "ports/CommPort.h"

#include <functional>
#include <mutex>
#include <vector>

namespace korvinta {

// A port without a device for driver tests: a read answers Reply (a time-out when it is shorter
// than asked), a write takes everything, and every written frame is kept. Any thread may run
// commands; set Reply and DuringRead before they do.
class TTestPort : public TCommPortDriver {
public:
    explicit TTestPort(TComponent* owner = nullptr) : TCommPortDriver(owner) {}

    BYTES Reply;
    // Runs inside the read half, with the port's IO lock held.
    std::function<void()> DuringRead;

    std::vector<BYTES> Written() const {
        std::lock_guard lock(writtenLock_);
        return written_;
    }
    void ClearWritten() {
        std::lock_guard lock(writtenLock_);
        written_.clear();
    }

protected:
    void ReadPacket(TIOPacket& packet) override {
        if (DuringRead) {
            DuringRead();
        }
        const std::size_t n = std::min<std::size_t>(Reply.size(), packet.BytesToRead);
        std::copy_n(Reply.begin(), n, packet.ReadBuffer.begin());
        packet.BytesReceived = static_cast<std::uint32_t>(n);
        packet.ReadResult = n == packet.BytesToRead ? iorOK : iorTimeOut;
    }
    void WritePacket(TIOPacket& packet) override {
        std::lock_guard lock(writtenLock_);
        written_.emplace_back(packet.WriteBuffer.begin(),
                              packet.WriteBuffer.begin() + packet.BytesToWrite);
        packet.BytesWritten = packet.BytesToWrite;
        packet.WriteResult = iorOK;
    }
    void WriteReadPause() override {}
    bool OpenPort() override { return true; }
    bool ClosePort() override { return true; }
    void PurgeBuffers() override {}

private:
    mutable std::mutex writtenLock_;
    std::vector<BYTES> written_;
};

} // namespace korvinta
