#pragma once

// What an RTU reply frame says about itself, before its data is interpreted: how much of it is
// still to come once its first bytes are in, and whether it is whole, sound, or an exception.

#include "ports/CommTypes.h"

#include <cstddef>
#include <cstdint>

namespace korvinta {

// Station, function, one more byte: a reply is read as these first.
constexpr std::int32_t RtuHeaderLength = 3;
constexpr std::size_t RtuFunctionIndex = 1;
constexpr std::int32_t RtuCrcLength = 2;
// Station, function code and CRC: the shortest frame.
constexpr std::size_t RtuMinFrameLength = 4;

// Long enough to be a frame, and its CRC matches.
bool RtuSoundFrame(const BYTES& frame);

// Bytes still missing after the header; never more than the longest frame can still hold,
// whatever the header claims. Before the header is in, all that the longest frame could hold.
std::int32_t RtuBytesStillToRead(const BYTES& reply);

enum TRtuReplyKind : std::uint8_t {
    rrOk = 0,         // whole, sound and no exception
    rrNoReply = 1,    // nothing arrived in time
    rrIncomplete = 2, // some bytes arrived, then the line went quiet
    rrPortError = 3,  // the port failed
    rrCrcError = 4,   // whole, but the CRC does not match
    rrException = 5   // a sound exception reply
};

struct TRtuReplyVerdict {
    TRtuReplyKind Kind = rrOk;
    std::uint8_t ExceptionCode = 0; // for rrException
    bool operator==(const TRtuReplyVerdict&) const = default;
};

// The verdict on a reply as read (all its bytes) and the result of reading it.
TRtuReplyVerdict RtuReplyVerdict(const BYTES& reply, TIOResult readResult);

} // namespace korvinta
