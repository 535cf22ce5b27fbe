#pragma once

// What protocol drivers and communication ports exchange.

#include "platform/Delegate.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace korvinta {

// Outcome of one half (write or read) of an IO command. The numbers are fixed.
enum TIOResult : std::uint32_t {
    iorOK = 0,
    iorTimeOut = 1,
    iorNotReady = 2,
    iorNone = 3, // the half has not been performed
    iorPortError = 4
};

// What an IO command does. The numbers are fixed.
enum TIOCommandKind : std::uint32_t {
    iocNone = 0,
    iocRead = 1,
    iocReadWrite = 2, // read, pause, write
    iocWrite = 3,
    iocWriteRead = 4 // write, pause, read
};

// The identifiers, e.g. "iorTimeOut", "iocWriteRead"; "?" for a number outside the enumeration.
const char* IOResultName(TIOResult result);
const char* IOCommandKindName(TIOCommandKind kind);

// Whether a command writes, and whether it reads.
bool HasWriteHalf(TIOCommandKind kind);
bool HasReadHalf(TIOCommandKind kind);

using BYTES = std::vector<std::uint8_t>;

// One IO command and its results. The port fills it in ExecuteIOCommand.
struct TIOPacket {
    std::uint32_t Id = 0;
    TIOResult WriteResult = iorNone;
    std::uint32_t BytesToWrite = 0;
    std::uint32_t BytesWritten = 0;
    std::uint32_t WriteAttempts = 0;
    BYTES WriteBuffer;
    std::uint32_t CommandDelay = 0;
    TIOResult ReadResult = iorNone;
    std::uint32_t BytesToRead = 0;
    std::uint32_t BytesReceived = 0;
    // Before the read: the attempt budget; after it: the attempts used.
    std::uint32_t ReadAttempts = 0;
    BYTES ReadBuffer;
    TObject* UserObject = nullptr;
    void* UserPointer = nullptr;
};

// A port's read or write error event; no sender is passed.
using TCommPortErrorEvent = TMethod<void(TIOResult error)>;

// The port events a driver may ask to be told about; the numbers are the bits of TPortEventSet.
enum TPortEvent : std::uint8_t { pePortOpened = 0, pePortClosed = 1, pePortDisconnected = 2 };

class TPortEventSet {
public:
    constexpr TPortEventSet() = default;
    constexpr TPortEventSet(std::initializer_list<TPortEvent> events) {
        for (TPortEvent event : events) {
            Include(event);
        }
    }

    constexpr bool Has(TPortEvent event) const { return (bits_ & Bit(event)) != 0; }
    constexpr void Include(TPortEvent event) {
        bits_ = static_cast<std::uint8_t>(bits_ | Bit(event));
    }
    constexpr void Exclude(TPortEvent event) {
        bits_ = static_cast<std::uint8_t>(bits_ & ~Bit(event));
    }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr std::uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TPortEventSet&) const = default;

private:
    static constexpr std::uint8_t Bit(TPortEvent event) {
        return static_cast<std::uint8_t>(1u << event);
    }
    std::uint8_t bits_ = 0;
};

class TCommPortDriver;

// What a port tells the drivers bound to it. A component that is a protocol driver also derives
// from this class; the port finds it with dynamic_cast.
class IPortDriverEventNotification {
public:
    virtual ~IPortDriverEventNotification() = default;

    // Handlers the port runs on its notification thread (with no sender) after the event.
    virtual TNotifyEvent OpenedNoticeHandler() const = 0;
    virtual TNotifyEvent ClosedNoticeHandler() const = 0;
    virtual TNotifyEvent DisconnectedNoticeHandler() const = 0;
    virtual TPortEventSet WantedPortEvents() const = 0;

    virtual void PortOpenedNotice(TObject* sender) = 0;
    virtual void PortClosedNotice(TObject* sender) = 0;
    virtual void PortDisconnectedNotice(TObject* sender) = 0;
    // The port is being destroyed: a driver bound to `port` unbinds itself.
    virtual void PortRemovedNotice(TCommPortDriver* port) = 0;
    // Called at once, on the thread that opened or closed `port`, with the port's IO lock held:
    // only wake what waits for the port; never block or call back into it.
    virtual void PortActiveChanged(TCommPortDriver* port) = 0;
};

using IPortDriverEventNotificationArray = std::vector<IPortDriverEventNotification*>;

} // namespace korvinta
