/*
 * Checks the bytes a controller returns after a read, send or execute request. A read reply may
 * come in a long form with both address digits or a short form with only the second; it must echo
 * the start, address, identifier and end symbols before its verdict byte decides between a refusal
 * and a decoded value. Send replies are compared byte for byte with the expected acceptance, and
 * execute replies are judged only by a refusal symbol at one of two positions.
 */
#include "west/WestReplies.h"

#include "west/WestSymbols.h"

#include <algorithm>

namespace korvinta {
namespace {

// Where the parts of a reply sit in each form.
struct TReplyForm {
    // Whether both address digits are echoed, then the offsets of the identifier, value field and
    // verdict; the end symbol is expected right after the verdict.
    bool TwoAddressDigits;
    std::size_t Identifier;
    std::size_t Value;
    std::size_t Verdict;
};
constexpr TReplyForm LongForm{true, 3, 4, 9};
constexpr TReplyForm ShortForm{false, 2, 3, 8};

bool EchoesRequest(std::span<const std::uint8_t> reply, const TWestAddressField& address,
                   char identifier, const TReplyForm& form) {
    const bool addressEchoed = form.TwoAddressDigits
                                   ? reply[1] == address[0] && reply[2] == address[1]
                                   : reply[1] == address[1];
    return reply[0] == WestStart && addressEchoed &&
           reply[form.Identifier] == static_cast<std::uint8_t>(identifier) &&
           reply[form.Verdict + 1] == WestEnd;
}

} // namespace

TWestValue ExamineReadReply(std::span<const std::uint8_t> reply, const TWestAddressField& address,
                            char identifier) {
    // The largest offset read is the long form's end symbol at 10, so eleven bytes keep every
    // index below in bounds.
    if (reply.size() < WestReplyLength) {
        return {0, 0, ioCommError};
    }
    // The forms exclude each other: an identifier is never a digit.
    for (const TReplyForm& form : {LongForm, ShortForm}) {
        if (!EchoesRequest(reply, address, identifier, form)) {
            continue;
        }
        if (reply[form.Verdict] == WestRefused) {
            return {0, 0, ioIllegalFunction};
        }
        if (reply[form.Verdict] == WestAccepted) {
            // The "no value" marker comes out as ioIllegalValue.
            return DecodeValue(reply.subspan(form.Value).first<5>());
        }
    }
    return {0, 0, ioCommError};
}

bool IsSendAccepted(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> acceptance) {
    // Lengths must match as well: a reply shorter or longer than the acceptance is not accepted.
    return std::equal(reply.begin(), reply.end(), acceptance.begin(), acceptance.end());
}

TProtocolIOResult ExamineExecuteReply(std::span<const std::uint8_t> reply) {
    // The verdict sits at 8 in the short form and 9 in the long; a reply too short for either
    // position gives ioOk.
    const bool refused = (reply.size() > 8 && reply[8] == WestRefused) ||
                         (reply.size() > 9 && reply[9] == WestRefused);
    return refused ? ioIllegalFunction : ioOk;
}

} // namespace korvinta
