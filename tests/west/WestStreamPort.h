#pragma once

#include "ports/CommPort.h"

#include <algorithm>
#include <vector>

namespace korvinta {

// A port whose device sends one stream of bytes: each read half takes as many as it asks for (a
// time-out when fewer are left). One chosen command can fail its write half. Every request and
// every reply half is kept. For one thread.
class TWestStreamPort : public TCommPortDriver {
public:
    explicit TWestStreamPort(TComponent* owner = nullptr) : TCommPortDriver(owner) {}

    // Starts a new run: the device's bytes, and which command (0 = the first) fails its write
    // with what.
    void Reset(BYTES stream, std::size_t failingWrite, TIOResult writeFailure) {
        stream_ = std::move(stream);
        failingWrite_ = failingWrite;
        writeFailure_ = writeFailure;
        Written.clear();
        Replies.clear();
        ReadSizes.clear();
    }

    std::vector<BYTES> Written;
    std::vector<BYTES> Replies;
    std::vector<std::uint32_t> ReadSizes;

protected:
    void WritePacket(TIOPacket& packet) override {
        Written.emplace_back(packet.WriteBuffer.begin(),
                             packet.WriteBuffer.begin() + packet.BytesToWrite);
        const bool fails = Written.size() - 1 == failingWrite_;
        packet.WriteResult = fails ? writeFailure_ : iorOK;
        packet.BytesWritten = fails ? 0 : packet.BytesToWrite;
    }
    void ReadPacket(TIOPacket& packet) override {
        ReadSizes.push_back(packet.BytesToRead);
        const std::size_t n = std::min<std::size_t>(stream_.size(), packet.BytesToRead);
        std::copy_n(stream_.begin(), n, packet.ReadBuffer.begin());
        stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(n));
        Replies.emplace_back(packet.ReadBuffer.begin(), packet.ReadBuffer.begin() + n);
        packet.BytesReceived = static_cast<std::uint32_t>(n);
        packet.ReadResult = n == packet.BytesToRead ? iorOK : iorTimeOut;
    }
    void WriteReadPause() override {}
    bool OpenPort() override { return true; }
    bool ClosePort() override { return true; }
    void PurgeBuffers() override {}

private:
    BYTES stream_;
    std::size_t failingWrite_ = 0;
    TIOResult writeFailure_ = iorOK;
};

} // namespace korvinta
