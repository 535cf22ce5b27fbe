#pragma once

#include "ports/CommPort.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace korvinta {

// A port without a device for West driver tests: each read half takes the next scripted reply
// (a time-out when the script is empty or the reply is shorter than asked), and every command is
// recorded with what it wrote, how much it asked for, its delay and who had the port locked.
// Commands may run on any thread.
class TWestScriptPort : public TCommPortDriver {
public:
    struct TCommand {
        std::string Written; // empty for a read-only command
        std::uint32_t BytesToRead = 0;
        std::uint32_t Delay = 0;
        std::uint32_t LockedBy = 0; // during the read half
    };

    explicit TWestScriptPort(TComponent* owner = nullptr) : TCommPortDriver(owner) {}

    void Script(const std::string& reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back(reply);
    }
    void SetWriteOutcome(TIOResult outcome) {
        std::lock_guard lock(mutex_);
        writeOutcome_ = outcome;
    }
    std::vector<TCommand> Commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    std::vector<std::string> Written() const {
        std::vector<std::string> written;
        for (const TCommand& command : Commands()) {
            written.push_back(command.Written);
        }
        return written;
    }
    std::size_t RepliesLeft() const {
        std::lock_guard lock(mutex_);
        return replies_.size();
    }

protected:
    void WritePacket(TIOPacket& packet) override {
        std::lock_guard lock(mutex_);
        TCommand& command = CommandOf(packet);
        command.Written.assign(packet.WriteBuffer.begin(),
                               packet.WriteBuffer.begin() + packet.BytesToWrite);
        packet.WriteResult = writeOutcome_;
        packet.BytesWritten = writeOutcome_ == iorOK ? packet.BytesToWrite : 0;
    }
    void ReadPacket(TIOPacket& packet) override {
        std::lock_guard lock(mutex_);
        TCommand& command = CommandOf(packet);
        command.BytesToRead = packet.BytesToRead;
        command.LockedBy = LockedBy();
        std::string reply;
        if (!replies_.empty()) {
            reply = replies_.front();
            replies_.pop_front();
        }
        const std::size_t n = std::min<std::size_t>(reply.size(), packet.BytesToRead);
        std::copy_n(reply.begin(), n, packet.ReadBuffer.begin());
        packet.BytesReceived = static_cast<std::uint32_t>(n);
        packet.ReadResult = n == packet.BytesToRead ? iorOK : iorTimeOut;
    }
    void WriteReadPause() override {}
    bool OpenPort() override { return true; }
    bool ClosePort() override { return true; }
    void PurgeBuffers() override {}

private:
    // The record of the packet's command; the first half of a command starts it.
    TCommand& CommandOf(const TIOPacket& packet) {
        if (ids_.empty() || ids_.back() != packet.Id) {
            ids_.push_back(packet.Id);
            commands_.push_back({});
            commands_.back().Delay = packet.CommandDelay;
        }
        return commands_.back();
    }

    mutable std::mutex mutex_;
    std::deque<std::string> replies_;
    TIOResult writeOutcome_ = iorOK;
    std::vector<std::uint32_t> ids_;
    std::vector<TCommand> commands_;
};

} // namespace korvinta
