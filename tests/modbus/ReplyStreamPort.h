#pragma once

#include "ports/CommPort.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

namespace korvinta {

// A port without a device for the Modbus exchange: the device's bytes are one stream that reads
// take from in order (a read finds fewer than it asked for when the stream runs dry: a time-out),
// writes take everything and are kept. Use it from one thread at a time.
class TReplyStreamPort : public TCommPortDriver {
public:
    explicit TReplyStreamPort(TComponent* owner = nullptr) : TCommPortDriver(owner) {}

    // What the device sends.
    BYTES Stream;
    // Results of the next reads, first one first: iorOK reads from the stream, any other result
    // fails the read without taking bytes. Reads after the last entry use the stream.
    std::deque<TIOResult> ReadOutcomes;
    // A line that never goes quiet: once the stream is empty every read gets 0xFF bytes.
    bool Babbling = false;
    TIOResult WriteOutcome = iorOK;
    // The next read raises, as a device driver failing half way might.
    bool ThrowInRead = false;

    // What the port was asked to do: each written frame, and the size of each read.
    std::vector<BYTES> Written;
    std::vector<std::uint32_t> ReadSizes;

protected:
    void ReadPacket(TIOPacket& packet) override {
        ReadSizes.push_back(packet.BytesToRead);
        if (ThrowInRead) {
            ThrowInRead = false;
            throw std::runtime_error("device failure");
        }
        if (!ReadOutcomes.empty()) {
            const TIOResult outcome = ReadOutcomes.front();
            ReadOutcomes.pop_front();
            if (outcome != iorOK) {
                packet.ReadResult = outcome;
                return;
            }
        }
        std::uint32_t n =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(Stream.size()), packet.BytesToRead);
        std::copy_n(Stream.begin(), n, packet.ReadBuffer.begin());
        Stream.erase(Stream.begin(), Stream.begin() + n);
        if (Babbling) {
            std::fill(packet.ReadBuffer.begin() + n, packet.ReadBuffer.end(), 0xFF);
            n = packet.BytesToRead;
        }
        packet.BytesReceived = n;
        packet.ReadResult = n == packet.BytesToRead ? iorOK : iorTimeOut;
    }
    void WritePacket(TIOPacket& packet) override {
        Written.emplace_back(packet.WriteBuffer.begin(),
                             packet.WriteBuffer.begin() + packet.BytesToWrite);
        packet.WriteResult = WriteOutcome;
        packet.BytesWritten = WriteOutcome == iorOK ? packet.BytesToWrite : 0;
    }
    void WriteReadPause() override {}
    bool OpenPort() override { return true; }
    bool ClosePort() override { return true; }
    void PurgeBuffers() override {}
};

} // namespace korvinta
