#pragma once

#include "ports/CommTypes.h"

#include <cstdint>
#include <span>

namespace korvinta {

// Telnet command and option numbers the RFC 2217 client uses.
enum TTelnetByte : std::uint8_t {
    tbSE = 240,
    tbSB = 250,
    tbWILL = 251,
    tbWONT = 252,
    tbDO = 253,
    tbDONT = 254,
    tbIAC = 255,
};
constexpr std::uint8_t ComPortOption = 44;

// The client's side of a telnet stream that carries a serial line (RFC 2217), as a pure filter:
// bytes from the peer go in, the line's data and the replies owed to the peer come out.
//
// Only the COM-PORT option is taken, and only in the direction a client may take it (the peer's
// DO: we will); every other option the peer asks for or offers is refused (WONT, DONT), and a
// refusal is never answered, so two sides cannot loop. A doubled IAC is one data byte 255;
// sub-negotiations (the peer's answers and notices) are read and dropped; any other command is
// dropped. A sequence may be split anywhere between two calls.
class TTelnetFilter {
public:
    // Data bytes are appended to data, replies to replies.
    void Feed(std::span<const std::uint8_t> input, BYTES& data, BYTES& replies);
    // Whether the peer has agreed to the COM-PORT option.
    bool ComPortAgreed() const { return comPortAgreed_; }
    // A fresh connection: forgets the state and the agreement.
    void Reset();

private:
    enum TState : std::uint8_t { tsData, tsCommand, tsOption, tsSub, tsSubCommand };

    void Option(std::uint8_t command, std::uint8_t option, BYTES& replies);

    TState state_ = tsData;
    std::uint8_t command_ = 0;
    bool comPortAgreed_ = false;
};

// Data as it goes on the wire: every 255 doubled.
BYTES TelnetEscape(std::span<const std::uint8_t> data);

} // namespace korvinta
