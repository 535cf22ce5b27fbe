/*
 * Splits a telnet stream, byte by byte, into line data and the answers owed to the peer. state_
 * and command_ survive between Feed calls, so a sequence cut anywhere resumes in the next call.
 * Reset clears them together with the COM-PORT agreement. Option chooses each answer, and
 * TelnetEscape doubles 255 on the way out.
 */
#include "ports/TelnetFilter.h"

namespace korvinta {

void TTelnetFilter::Reset() {
    state_ = tsData;
    command_ = 0;
    comPortAgreed_ = false;
}

void TTelnetFilter::Feed(std::span<const std::uint8_t> input, BYTES& data, BYTES& replies) {
    for (const std::uint8_t byte : input) {
        switch (state_) {
        case tsData:
            if (byte == tbIAC) {
                state_ = tsCommand;
            } else {
                data.push_back(byte);
            }
            break;
        case tsCommand:
            if (byte == tbIAC) {
                data.push_back(byte);
                state_ = tsData;
            } else if (byte >= tbWILL && byte <= tbDONT) {
                command_ = byte;
                state_ = tsOption;
            } else {
                // SB opens a sub-negotiation. Any other command byte is dropped and data resumes.
                state_ = byte == tbSB ? tsSub : tsData;
            }
            break;
        case tsOption:
            Option(command_, byte, replies);
            state_ = tsData;
            break;
        case tsSub:
            // Inside a sub-negotiation every byte is dropped; only IAC is looked at.
            if (byte == tbIAC) {
                state_ = tsSubCommand;
            }
            break;
        case tsSubCommand:
            // IAC SE ends it; a doubled IAC is a 255 inside it.
            state_ = byte == tbSE ? tsData : tsSub;
            break;
        }
    }
}

void TTelnetFilter::Option(std::uint8_t command, std::uint8_t option, BYTES& replies) {
    switch (command) {
    case tbDO:
        if (option == ComPortOption) {
            comPortAgreed_ = true; // asked for by us already: no answer is owed
        } else {
            // For example, DO for option 24 is answered with 255 252 24 (IAC WONT 24).
            replies.insert(replies.end(), {tbIAC, tbWONT, option});
        }
        break;
    case tbWILL:
        // Every WILL is refused, COM-PORT included, because the client never takes that option
        // from the peer's side.
        replies.insert(replies.end(), {tbIAC, tbDONT, option});
        break;
    case tbDONT:
        if (option == ComPortOption) {
            comPortAgreed_ = false;
        }
        break;
    default: // WONT: the option is off, as we have it
        break;
    }
}

BYTES TelnetEscape(std::span<const std::uint8_t> data) {
    BYTES wire;
    wire.reserve(data.size());
    for (const std::uint8_t byte : data) {
        wire.push_back(byte);
        if (byte == tbIAC) {
            // For example, {1, 255, 2} goes out as {1, 255, 255, 2}.
            wire.push_back(tbIAC);
        }
    }
    return wire;
}

} // namespace korvinta
