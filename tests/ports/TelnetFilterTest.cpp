/*
 * Checks that the Telnet filter separates payload bytes from Telnet commands when input arrives in
 * arbitrary chunks. It also checks which negotiation replies the filter owes and when it counts
 * the COM-PORT option as agreed. Each case feeds all its chunks to one fresh filter, so a sequence
 * cut between reads must be finished by the next Feed.
 */
#include "ports/TelnetFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvinta {
namespace {

// Expected result after every chunk is fed: data is the payload passed through, replies the bytes
// the filter asks to send back, and agreed the final ComPortAgreed value.
struct TFilterCase {
    std::string name;
    std::vector<BYTES> chunks; // fed one after the other
    BYTES data;
    BYTES replies;
    bool agreed;
};

TEST(TelnetFilter, TakesDataAndAnswersNegotiations) {
    // A sub-negotiation is dropped whole, including a doubled 255 inside it, up to the pair that
    // closes it. Only offers get replies, so refusals from the peer go unanswered. DO COM-PORT is
    // taken silently and counts as agreed until a DONT withdraws it.
    const TFilterCase cases[] = {
        {"plain data", {{0x01, 0x03, 0x00}}, {0x01, 0x03, 0x00}, {}, false},
        {"doubled IAC is one 255", {{0x01, 0xFF, 0xFF, 0x02}}, {0x01, 0xFF, 0x02}, {}, false},
        {"doubled IAC split between reads",
         {{0x01, 0xFF}, {0xFF, 0x02}},
         {0x01, 0xFF, 0x02},
         {},
         false},
        {"COM-PORT taken, nothing owed", {{0xFF, 0xFD, 44}}, {}, {}, true},
        {"COM-PORT taken, split", {{0xFF}, {0xFD}, {44, 0x05}}, {0x05}, {}, true},
        {"other DO refused", {{0xFF, 0xFD, 0x01}}, {}, {0xFF, 0xFC, 0x01}, false},
        {"WILL refused", {{0xFF, 0xFB, 0x03, 0x07}}, {0x07}, {0xFF, 0xFE, 0x03}, false},
        {"WILL COM-PORT refused: we are the client",
         {{0xFF, 0xFB, 44}},
         {},
         {0xFF, 0xFE, 44},
         false},
        {"refusals are not answered", {{0xFF, 0xFC, 0x01, 0xFF, 0xFE, 0x03}}, {}, {}, false},
        {"DONT COM-PORT withdraws it", {{0xFF, 0xFD, 44, 0xFF, 0xFE, 44}}, {}, {}, false},
        {"sub-negotiation dropped, 255 inside",
         {{0x0A, 0xFF, 0xFA, 44, 101, 0x00, 0xFF, 0xFF, 0x4B, 0xFF, 0xF0, 0x0B}},
         {0x0A, 0x0B},
         {},
         false},
        {"sub-negotiation split at its end",
         {{0xFF, 0xFA, 44, 107, 0x01, 0xFF}, {0xF0, 0x0C}},
         {0x0C},
         {},
         false},
        {"other command dropped (NOP, GA)",
         {{0x01, 0xFF, 0xF1, 0x02, 0xFF, 0xF9}},
         {0x01, 0x02},
         {},
         false},
    };
    for (const TFilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh filter per case keeps negotiation state from leaking between cases, while data
        // and replies accumulate across every Feed of the case.
        TTelnetFilter filter;
        BYTES data;
        BYTES replies;
        for (const BYTES& chunk : c.chunks) {
            filter.Feed(chunk, data, replies);
        }
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(replies, c.replies);
        EXPECT_EQ(filter.ComPortAgreed(), c.agreed);
    }
}

// The feed stops right after a 255, so without Reset the following 0x05 would be taken as a
// command byte and dropped. After Reset it arrives as data, and the earlier DO COM-PORT no longer
// counts.
TEST(TelnetFilter, ResetForgetsAHalfSequenceAndTheAgreement) {
    TTelnetFilter filter;
    BYTES data;
    BYTES replies;
    filter.Feed(BYTES{0xFF, 0xFD, 44, 0xFF}, data, replies);
    filter.Reset();
    filter.Feed(BYTES{0x05}, data, replies);
    EXPECT_EQ(data, BYTES{0x05});
    EXPECT_FALSE(filter.ComPortAgreed());
}

// Every 255 in outgoing data is doubled, so two become four, and empty input stays empty.
TEST(TelnetFilter, EscapesEvery255) {
    EXPECT_EQ(TelnetEscape(BYTES{0x01, 0xFF, 0xFF, 0x02}),
              (BYTES{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}));
    EXPECT_EQ(TelnetEscape(BYTES{}), BYTES{});
}

} // namespace
} // namespace korvinta
