#pragma once

#include "ports/CommPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvinta {

// The one port without a device that the tests of every folder use: the device answers from a
// script, everything asked of it is recorded, and failed reads and writes raise the port's error
// events as a real port's do. Commands may run on any thread; set the
// options (the public fields) before they do.
class TScriptedPort : public TCommPortDriver {
public:
    // One command as the device saw it.
    struct TCommand {
        BYTES Written; // empty for a read-only command
        std::uint32_t BytesToRead = 0;
        std::uint32_t Delay = 0;
        std::uint32_t LockedBy = 0; // during the read half
        BYTES Reply;                // what the read half received

        std::string WrittenText() const { return {Written.begin(), Written.end()}; }
    };

    explicit TScriptedPort(TComponent* owner = nullptr) : TCommPortDriver(owner) {}

    using TCommPortDriver::CaptureOSError;
    using TCommPortDriver::EnsureInactive;
    using TCommPortDriver::RecordOSError;
    using TCommPortDriver::ReportCommError;

    // What every read answers while nothing is queued (a shorter answer is a time-out).
    BYTES StandingReply;
    // Queued answers form one stream that reads take from in order, instead of one per read.
    bool Streamed = false;
    // Once the stream is used up every read gets 0xFF bytes: a line that never goes quiet.
    bool Babbling = false;
    // Off: reads and writes leave only ReadSizes and Written, no Calls or Commands. For the
    // fuzzers, whose runs are mostly hundreds of one-byte reads that nothing looks at one by one.
    bool RecordCommands = true;
    TIOResult WriteOutcome = iorOK;
    bool OpenSucceeds = true;  // else the open fails with ENOENT
    bool CloseSucceeds = true; // else the close fails with EIO
    bool ThrowInRead = false;  // the next read raises, as a device driver failing half way might
    // Runs inside the read half, with the port's IO lock held.
    std::function<void()> DuringRead;

    // The next read's answer (in a stream: more bytes of it).
    void QueueReply(const BYTES& reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back(reply);
    }
    void QueueReply(const std::string& reply) { QueueReply(BYTES(reply.begin(), reply.end())); }
    // The result of the next read that has none queued before it: iorOK answers as usual, any
    // other fails the read without taking bytes.
    void QueueReadOutcome(TIOResult outcome) {
        std::lock_guard lock(mutex_);
        readOutcomes_.push_back(outcome);
    }
    // The write half of command number `index` (0: the first since Clear) fails with `outcome`.
    void FailWrite(std::size_t index, TIOResult outcome) {
        std::lock_guard lock(mutex_);
        failingWrite_ = index;
        writeFailure_ = outcome;
    }
    // The device's bytes as one stream, in place of whatever was queued.
    void SetStream(const BYTES& stream) {
        std::lock_guard lock(mutex_);
        Streamed = true;
        replies_.assign(1, stream);
        frontTaken_ = 0;
    }
    // The stream's bytes not read yet.
    BYTES StreamLeft() const {
        std::lock_guard lock(mutex_);
        BYTES left;
        for (const BYTES& reply : replies_) {
            left.insert(left.end(), reply.begin(), reply.end());
        }
        left.erase(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(frontTaken_));
        return left;
    }
    // The results of the next reads, in place of those queued.
    void SetReadOutcomes(std::initializer_list<TIOResult> outcomes) {
        std::lock_guard lock(mutex_);
        readOutcomes_.assign(outcomes);
    }
    // Forgets the records and everything scripted but the options.
    void Clear() {
        std::lock_guard lock(mutex_);
        replies_.clear();
        frontTaken_ = 0;
        written_.clear();
        readSizes_.clear();
        readOutcomes_.clear();
        failingWrite_ = NoFailingWrite;
        calls_.clear();
        commands_.clear();
        lastPacket_ = 0;
        writes_ = 0;
    }

    // Adds an entry of the test's own to Calls.
    void NoteCall(const std::string& what) {
        std::lock_guard lock(mutex_);
        calls_.push_back(what);
    }
    // Device operations in order: "open", "close", "write", "read", "pause", "purge".
    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<TCommand> Commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    // Every written frame.
    std::vector<BYTES> Written() const {
        std::lock_guard lock(mutex_);
        return written_;
    }
    // What each command wrote, as text ("" for a read-only command).
    std::vector<std::string> WrittenText() const {
        std::vector<std::string> written;
        for (const TCommand& command : Commands()) {
            written.push_back(command.WrittenText());
        }
        return written;
    }
    // What each read received.
    std::vector<BYTES> Replies() const {
        std::vector<BYTES> replies;
        for (const TCommand& command : Commands()) {
            if (command.BytesToRead != 0) {
                replies.push_back(command.Reply);
            }
        }
        return replies;
    }
    // The size every read asked for.
    std::vector<std::uint32_t> ReadSizes() const {
        std::lock_guard lock(mutex_);
        return readSizes_;
    }
    // Queued answers not read yet.
    std::size_t RepliesLeft() const {
        std::lock_guard lock(mutex_);
        return replies_.size();
    }

protected:
    void WritePacket(TIOPacket& packet) override {
        TIOResult outcome;
        {
            std::lock_guard lock(mutex_);
            written_.emplace_back(packet.WriteBuffer.begin(),
                                  packet.WriteBuffer.begin() + packet.BytesToWrite);
            if (RecordCommands) {
                calls_.push_back("write");
                CommandOf(packet).Written = written_.back();
            }
            outcome = writes_++ == failingWrite_ ? writeFailure_ : WriteOutcome;
        }
        packet.WriteResult = outcome;
        packet.BytesWritten = outcome == iorOK ? packet.BytesToWrite : 0;
        if (outcome != iorOK) {
            ReportCommError(true, outcome);
        }
    }
    void ReadPacket(TIOPacket& packet) override {
        if (DuringRead) {
            DuringRead();
        }
        {
            std::lock_guard lock(mutex_);
            TCommand* command = nullptr;
            if (RecordCommands) {
                calls_.push_back("read");
                command = &CommandOf(packet);
                command->BytesToRead = packet.BytesToRead;
                command->LockedBy = LockedBy();
            }
            readSizes_.push_back(packet.BytesToRead);
            if (ThrowInRead) {
                ThrowInRead = false;
                throw std::runtime_error("device failure");
            }
            Answer(packet);
            if (command != nullptr) {
                command->Reply.assign(packet.ReadBuffer.begin(),
                                      packet.ReadBuffer.begin() + packet.BytesReceived);
            }
        }
        packet.ReadAttempts = 1;
        if (packet.ReadResult != iorOK) {
            ReportCommError(false, packet.ReadResult);
        }
    }
    void WriteReadPause() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("pause");
    }
    bool OpenPort() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("open");
        if (!OpenSucceeds) {
            RecordOSError(ENOENT);
        }
        return OpenSucceeds;
    }
    bool ClosePort() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("close");
        if (!CloseSucceeds) {
            RecordOSError(EIO);
        }
        return CloseSucceeds;
    }
    void PurgeBuffers() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("purge");
    }

private:
    static constexpr std::size_t NoFailingWrite = static_cast<std::size_t>(-1);

    // Fills the read half from the script; the mutex is held.
    void Answer(TIOPacket& packet) {
        if (!readOutcomes_.empty()) {
            const TIOResult outcome = readOutcomes_.front();
            readOutcomes_.pop_front();
            if (outcome != iorOK) {
                packet.ReadResult = outcome;
                return;
            }
        }
        std::size_t n = 0;
        if (Streamed) {
            n = TakeFromStream(packet.ReadBuffer.data(), packet.BytesToRead);
            if (Babbling) {
                std::fill(packet.ReadBuffer.begin() + static_cast<std::ptrdiff_t>(n),
                          packet.ReadBuffer.begin() + packet.BytesToRead, 0xFF);
                n = packet.BytesToRead;
            }
        } else if (!replies_.empty()) {
            n = CopyAnswer(replies_.front(), packet);
            replies_.pop_front();
        } else {
            n = CopyAnswer(StandingReply, packet);
        }
        packet.BytesReceived = static_cast<std::uint32_t>(n);
        packet.ReadResult = n == packet.BytesToRead ? iorOK : iorTimeOut;
    }

    // As much of a whole answer as the read asked for.
    static std::size_t CopyAnswer(const BYTES& answer, TIOPacket& packet) {
        const std::size_t n = std::min<std::size_t>(answer.size(), packet.BytesToRead);
        std::copy_n(answer.begin(), n, packet.ReadBuffer.begin());
        return n;
    }

    // Up to `wanted` bytes of the stream into `out`, without moving what is left (the fuzzers
    // read a long stream a byte at a time); the mutex is held.
    std::size_t TakeFromStream(std::uint8_t* out, std::size_t wanted) {
        std::size_t n = 0;
        while (n < wanted && !replies_.empty()) {
            const BYTES& next = replies_.front();
            const std::size_t take = std::min(next.size() - frontTaken_, wanted - n);
            std::copy_n(next.begin() + static_cast<std::ptrdiff_t>(frontTaken_), take, out + n);
            n += take;
            frontTaken_ += take;
            if (frontTaken_ == next.size()) {
                replies_.pop_front();
                frontTaken_ = 0;
            }
        }
        return n;
    }

    // The record of the packet's command; the first half of a command starts it.
    TCommand& CommandOf(const TIOPacket& packet) {
        if (commands_.empty() || lastPacket_ != packet.Id) {
            lastPacket_ = packet.Id;
            commands_.push_back({});
            commands_.back().Delay = packet.CommandDelay;
        }
        return commands_.back();
    }

    mutable std::mutex mutex_;
    std::deque<BYTES> replies_;
    std::size_t frontTaken_ = 0; // bytes of the first reply already streamed out
    std::deque<TIOResult> readOutcomes_;
    std::size_t failingWrite_ = NoFailingWrite;
    TIOResult writeFailure_ = iorOK;
    std::size_t writes_ = 0;
    std::vector<std::string> calls_;
    std::vector<TCommand> commands_;
    std::vector<BYTES> written_;
    std::vector<std::uint32_t> readSizes_;
    std::uint32_t lastPacket_ = 0;
};

} // namespace korvinta
