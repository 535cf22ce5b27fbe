// The fuzz target's logic over a corpus of nasty device answers, so the promises it checks are
// kept in every build, not only under the fuzzer.

#include "modbus/ModBusTestSupport.h"
#include "modbus/ReplyExchangeFuzz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvinta {
namespace {

// Control bytes: action (0 read, 1 write, 2 scan step, 3 reply check only; bits 2-3 the
// offset), function index (1 2 3 4 5 6 7 8 15 16 9), station (bit 7 set: the low 7 bits, else
// 1), size, address, failure (bits 0-3 port result, bit 4 babbling line, bits 5-7 which read).
BYTES Input(BYTES control, const BYTES& device) {
    // Puts the control bytes first and the device's bytes after them, as Run splits the input.
    control.insert(control.end(), device.begin(), device.end());
    return control;
}

BYTES Repeated(std::uint8_t byte, std::size_t count) {
    return BYTES(count, byte);
}

struct TCorpusCase {
    std::string Name;
    BYTES Data;
};

class ReplyFuzzCorpus : public ::testing::TestWithParam<TCorpusCase> {};

// Builds a fresh fuzz object per case, so no case sees what another left in the driver.
TEST_P(ReplyFuzzCorpus, KeepsEveryPromise) {
    const BYTES& data = GetParam().Data;
    TReplyExchangeFuzz fuzz;
    EXPECT_EQ(fuzz.Run(data.data(), data.size()), "");
}

// Decodes to a read of one item with function 3 at address 3 of station 1, with no port failure.
const BYTES ReadRegister3 = {0, 2, 1, 1, 3, 0};

// Decoded examples: {0, 2, 1, 1, 3, 0x10} is that read on a babbling line. {1, 9, 1, 3, 3, 0}
// writes three items with function 16. {2, 0, 1, 1, 0, 0x24} is a scan step with iorPortError
// after one good read. {0, 2, 1, 1, 3, 0x22} fails the second read with iorNotReady. {1 | 0x0C, 8,
// 1, 17, 39, 0} writes 17 coils with function 15 at address 39, offset 3. {1, 5, 0x80, 1, 3, 0}
// writes with function 6 to station 0. {0, 10, ...} asks for function 9. TooShortToControl has
// only two bytes and passes without running.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReplyFuzzCorpus,
    ::testing::Values(
        TCorpusCase{"SoundReply", Input(ReadRegister3, Framed({0x01, 0x03, 0x02, 0x12, 0x34}))},
        TCorpusCase{"Garbage", Input(ReadRegister3, Repeated(0xFF, 300))},
        TCorpusCase{"ForeignStationOnABabblingLine",
                    Input({0, 2, 1, 1, 3, 0x10}, {0x07, 0x03, 0x02})},
        TCorpusCase{"ByteCountBeyondAnyFrame",
                    Input(ReadRegister3, {0x01, 0x03, 0xFF, 0x00, 0x01})},
        TCorpusCase{"EndlessReply", Input({0, 2, 1, 1, 3, 0x10}, {0x01, 0x03, 0xFA})},
        TCorpusCase{"ZeroByteCountWithAGoodCrc", Input(ReadRegister3, Framed({0x01, 0x03, 0x00}))},
        TCorpusCase{"ExceptionToAWriteOfRegisters",
                    Input({1, 9, 1, 3, 3, 0}, Framed({0x01, 0x90, 0x02}))},
        TCorpusCase{"ExceptionWithoutItsCode", Input(ReadRegister3, {0x01, 0x83})},
        TCorpusCase{"ScanStepOnAHalfReply", Input({2, 0, 1, 1, 0, 0}, {0x01, 0x01, 0x02, 0x01})},
        TCorpusCase{"ScanStepWithAPortError", Input({2, 0, 1, 1, 0, 0x24}, Repeated(0x01, 40))},
        TCorpusCase{"ReplyCheckOfNothing", Input({3, 2, 1, 1, 3, 0}, {})},
        TCorpusCase{"ReplyCheckOfOneByte", Input({3, 2, 1, 1, 3, 0}, {0x01})},
        TCorpusCase{"ReplyCheckOfATimedOutHeader", Input({3, 2, 1, 1, 3, 1}, {0x01, 0x83})},
        TCorpusCase{"ReplyCheckOfCoilsWithoutData",
                    Input({3, 0, 1, 200, 0, 0}, Framed({0x01, 0x01, 0x19}))},
        TCorpusCase{"HeaderReadPortError", Input({0, 2, 1, 1, 3, 4}, Repeated(0x01, 8))},
        TCorpusCase{"ContinuationNotReady", Input({0, 2, 1, 1, 3, 0x22}, Repeated(0x01, 8))},
        TCorpusCase{"FlushThatFailsAtOnce", Input({0, 2, 1, 1, 3, 0x24}, Repeated(0x09, 20))},
        TCorpusCase{"BroadcastWrite", Input({1, 5, 0x80, 1, 3, 0}, {})},
        TCorpusCase{"BroadcastRead", Input({0, 2, 0x80, 1, 3, 0}, Repeated(0x00, 7))},
        TCorpusCase{"UnsupportedFunction", Input({0, 10, 1, 1, 3, 0}, Repeated(0x01, 8))},
        TCorpusCase{"DiagnosticsWithAnotherEcho",
                    Input({0, 7, 1, 1, 3, 0}, Framed({0x01, 0x08, 0x00, 0x01, 0x00, 0x00}))},
        TCorpusCase{"ExceptionStatus", Input({0, 6, 1, 1, 3, 0}, Framed({0x01, 0x07, 0xFF}))},
        TCorpusCase{"OffsetWriteOfCoils", Input({1 | 0x0C, 8, 1, 17, 39, 0},
                                                Framed({0x01, 0x0F, 0x00, 0x2A, 0x00, 0x11}))},
        TCorpusCase{"TooShortToControl", {0x00, 0x01}}),
    [](const ::testing::TestParamInfo<TCorpusCase>& param) { return param.param.Name; });

// Control {action, 3, 1, 2, 12, 0} asks station 1 for two items at address 12 with function 4,
// where a registered tag sits.
TEST(ReplyFuzzCorpus, EveryTruncationOfASoundExchange) {
    TReplyExchangeFuzz fuzz;
    const BYTES reply = Framed({0x01, 0x04, 0x04, 0x00, 0x07, 0x00, 0x08});
    // The nine-byte framed reply is cut to every length from 0 to 9. Each cut is tried with a
    // read, a scan step and the reply check alone.
    for (std::size_t length = 0; length <= reply.size(); ++length) {
        for (const std::uint8_t action : {0, 2, 3}) {
            const BYTES data =
                Input({action, 3, 1, 2, 12, 0}, BYTES(reply.begin(), reply.begin() + length));
            EXPECT_EQ(fuzz.Run(data.data(), data.size()), "")
                << "action " << int{action} << ", " << length << " bytes";
        }
    }
}

} // namespace
} // namespace korvinta
