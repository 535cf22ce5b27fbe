/*
 * Runs RFC 2217 over the TCP port driver. StartSession offers the COM-PORT option, feeds the
 * gateway's answers through the telnet filter until the option is agreed, and only then sends the
 * line settings as four subnegotiations. During the session, TakeInput strips the telnet layer
 * from incoming bytes in place and sends the filter's replies, while WireBytes escapes outgoing
 * data. The line settings live in a TLineMode and change through ChangeCheckedSetting with a
 * setter that reports whether the mode stayed valid.
 */
#include "ports/Rfc2217Port.h"

#include "platform/Exception.h"
#include "ports/Deadline.h"
#include "ports/ModeString.h"
#include "ports/SocketSend.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace korvinta {
namespace {

using Clock = std::chrono::steady_clock;

// The client's COM-PORT commands (RFC 2217).
enum TComPortCommand : std::uint8_t {
    cpSetBaudRate = 1,
    cpSetDataSize = 2,
    cpSetParity = 3,
    cpSetStopSize = 4,
};

BYTES Subnegotiation(TComPortCommand command, std::span<const std::uint8_t> value) {
    // The frame is IAC SB option command value IAC SE; the value is escaped so that a value byte
    // equal to IAC is not taken as a command.
    BYTES bytes{tbIAC, tbSB, ComPortOption, command};
    const BYTES escaped = TelnetEscape(value);
    bytes.insert(bytes.end(), escaped.begin(), escaped.end());
    bytes.insert(bytes.end(), {tbIAC, tbSE});
    return bytes;
}

// The settings of the line as COM-PORT commands.
BYTES LineCommands(const TSerialLineSettings& line) {
    // The baud rate goes as four bytes, most significant first: 19200 gives 00 00 4B 00.
    const std::uint32_t baud = line.BaudRate;
    const std::uint8_t speed[] = {
        static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
        static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
    const std::uint8_t size[] = {static_cast<std::uint8_t>(line.DataBits)};
    // On the wire parity is 1 none, 2 odd, 3 even, unlike the enumeration's 0, 1, 2.
    const std::uint8_t parity[] = {static_cast<std::uint8_t>(line.Parity == spOdd    ? 2
                                                             : line.Parity == spEven ? 3
                                                                                     : 1)};
    const std::uint8_t stop[] = {static_cast<std::uint8_t>(line.StopBits == 2 ? 2 : 1)};
    BYTES commands = Subnegotiation(cpSetBaudRate, speed);
    for (const BYTES& part :
         {Subnegotiation(cpSetDataSize, size), Subnegotiation(cpSetParity, parity),
          Subnegotiation(cpSetStopSize, stop)}) {
        commands.insert(commands.end(), part.begin(), part.end());
    }
    return commands;
}

} // namespace

TRFC2217PortDriver::TRFC2217PortDriver(TComponent* owner) : TTCPPortDriver(owner) {}

void TRFC2217PortDriver::SetBaudRate(TSerialBaudRate value) {
    ChangeCheckedSetting([this, value] { return line_.SetBaudRate(value); });
}

void TRFC2217PortDriver::SetStopBits(TSerialStopBits value) {
    ChangeCheckedSetting([this, value] { return line_.SetStopBits(value); });
}

void TRFC2217PortDriver::SetParidade(TSerialParity value) {
    ChangeCheckedSetting([this, value] { return line_.SetParidade(value); });
}

void TRFC2217PortDriver::SetDataBits(TSerialDataBits value) {
    ChangeCheckedSetting([this, value] { return line_.SetDataBits(value); });
}

int TRFC2217PortDriver::StartSession(int fd, int cancelFd) {
    // The settings are taken as they stand when the session starts; an invalid mode ends it with
    // EINVAL before anything is sent.
    const auto line = ParseModeString(ModeString());
    if (!line) {
        return EINVAL;
    }
    // One deadline covers the offer, the negotiation and the settings together.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ConnectTimeout());
    // The filter starts fresh on each connection, so negotiation state from an earlier one cannot
    // count as agreement.
    filter_.Reset();
    if (const int error = SendWithin(fd, {tbIAC, tbWILL, ComPortOption}, deadline); error != 0) {
        return error;
    }
    // The line settings go once the gateway has taken the option, as RFC 2217 wants.
    BYTES data;
    while (!filter_.ComPortAgreed()) {
        const int left = PollMsLeft(deadline);
        pollfd entries[2] = {{fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        // Running out of time here, e.g. against a plain TCP server that never answers the offer,
        // is reported as EPROTONOSUPPORT rather than ETIMEDOUT.
        if (left == 0 || ::poll(entries, 2, left) == 0) {
            return EPROTONOSUPPORT; // a gateway that does not speak RFC 2217
        }
        if ((entries[1].revents & POLLIN) != 0) {
            return ECANCELED;
        }
        std::uint8_t input[256];
        // EAGAIN and EINTR just loop back to poll; 0 bytes means the gateway closed the
        // connection.
        const ssize_t n = ::recv(fd, input, sizeof input, MSG_DONTWAIT);
        if (n == 0) {
            return ECONNRESET;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return errno;
        }
        BYTES replies;
        if (n > 0) {
            // Serial data that arrives before agreement collects in data and is not handed on.
            filter_.Feed({input, static_cast<std::size_t>(n)}, data, replies);
        }
        if (const int error = SendWithin(fd, replies, deadline); error != 0) {
            return error;
        }
    }
    // Only after agreement do the four commands go out, as one send.
    return SendWithin(fd, LineCommands(*line), deadline);
}

std::uint32_t TRFC2217PortDriver::TakeInput(std::uint8_t* bytes, std::uint32_t count) {
    BYTES data;
    BYTES replies;
    filter_.Feed({bytes, count}, data, replies);
    // The filtered bytes are copied over the start of the caller's buffer and their count
    // returned, so the caller sees only serial data.
    if (!data.empty()) {
        std::memcpy(bytes, data.data(), data.size());
    }
    if (!replies.empty()) {
        SendRaw(replies);
    }
    return static_cast<std::uint32_t>(data.size());
}

BYTES TRFC2217PortDriver::WireBytes(const std::uint8_t* data, std::uint32_t count) {
    return TelnetEscape({data, count});
}

} // namespace korvinta
