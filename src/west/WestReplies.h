#pragma once

#include "west/WestFields.h"

#include <cstdint>
#include <span>

namespace korvinta {

// Bytes read after a read, send or execute request.
inline constexpr std::uint32_t WestReplyLength = 11;

// A reply to a read request. Long form: L, the address (2), the identifier, the value field (5),
// A or N, *. Short form, ten bytes: L, the second address digit, the identifier, the value field,
// A or N, *; its eleventh byte is not looked at. N refuses (ioIllegalFunction); an accepted reply
// gives its value (ioIllegalValue for the "no value" marker); anything else is ioCommError.
TWestValue ExamineReadReply(std::span<const std::uint8_t> reply, const TWestAddressField& address,
                            char identifier);

// Whether a reply to a send request echoes the acceptance exactly.
bool IsSendAccepted(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> acceptance);

// A reply to an execute request: ioIllegalFunction when byte 8 or 9 is N, otherwise ioOk.
TProtocolIOResult ExamineExecuteReply(std::span<const std::uint8_t> reply);

} // namespace korvinta
