// The RTU framing on its own: frame lengths announced by reply headers, the checks of a finished
// exchange, and requests that cannot be made.

#include "modbus/ModBusTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace korvinta {
namespace {

// Name becomes the gtest parameter name, so it may hold only letters, digits and underscores.
struct TStillToReadCase {
    std::string Name;
    BYTES Header;
    std::int32_t Expected;
};

class BytesStillToRead : public ::testing::TestWithParam<TStillToReadCase> {};

TEST_P(BytesStillToRead, StaysWithinOneFrame) {
    TOwned<TTestRTUDriver> driver = QuietDriver();
    EXPECT_EQ(driver->BytesStillToRead(GetParam().Header), GetParam().Expected);
}

// A read reply asks for its byte count plus two CRC bytes: 2 gives 4, 7 gives 9, 250 gives 252. A
// function code with its high bit set is an exception and asks for its two CRC bytes. Write echoes
// and diagnostics are 8-byte frames, so 5 remain after a 3-byte header. Function 7 answers with
// one data byte, so 2 remain. An unknown function or a header not yet complete waits for 253, the
// rest of a 256-byte frame. A byte count of 255 would need 257 and is capped there too.
INSTANTIATE_TEST_SUITE_P(
    Headers, BytesStillToRead,
    ::testing::Values(TStillToReadCase{"NothingYet", {}, 253},
                      TStillToReadCase{"TwoBytes", {0x01, 0x03}, 253},
                      TStillToReadCase{"Exception", {0x01, 0x83, 0x02}, 2},
                      TStillToReadCase{"ExceptionBitOnAnyCode", {0x01, 0xFF, 0x00}, 2},
                      TStillToReadCase{"OneRegister", {0x01, 0x03, 0x02}, 4},
                      TStillToReadCase{"CoilsByteCount", {0x01, 0x01, 0x01}, 3},
                      TStillToReadCase{"InputsByteCount", {0x01, 0x02, 0x07}, 9},
                      TStillToReadCase{"LargestValidCount", {0x01, 0x04, 250}, 252},
                      TStillToReadCase{"CountBeyondAnyFrame", {0x01, 0x03, 255}, 253},
                      TStillToReadCase{"WriteCoilEcho", {0x01, 0x05, 0x00}, 5},
                      TStillToReadCase{"WriteRegisterEcho", {0x01, 0x06, 0x00}, 5},
                      TStillToReadCase{"WriteCoilsReply", {0x01, 0x0F, 0x00}, 5},
                      TStillToReadCase{"WriteRegistersReply", {0x01, 0x10, 0x00}, 5},
                      TStillToReadCase{"ExceptionStatus", {0x01, 0x07, 0x00}, 2},
                      TStillToReadCase{"DiagnosticsEcho", {0x01, 0x08, 0x00}, 5},
                      TStillToReadCase{"UnknownFunction", {0x01, 0x2B, 0x0E}, 253}),
    [](const ::testing::TestParamInfo<TStillToReadCase>& param) { return param.param.Name; });

// One whole exchange: the port's results for the write and the read, the bytes sent and received,
// and the values and protocol result that ParseReply must give.
struct TParseCase {
    std::string Name;
    TIOResult WriteResult;
    TIOResult ReadResult;
    // The reply is judged against the station, function and quantity of the request, so an empty
    // request gives ioDriverError (NoRequest).
    BYTES Request;
    // A wrong CRC in either buffer gives ioCommError, and so does a reply too short to carry a
    // CRC.
    BYTES Reply;
    // For writes the values come from the request, because the echo carries only the address and
    // quantity. Coil byte 0x05 with a quantity of 3 gives {1, 0, 1}. Register 0xFFFE gives 65534,
    // unsigned.
    TArrayOfDouble Values;
    TProtocolIOResult Result;
};

class ParseReply : public ::testing::TestWithParam<TParseCase> {};

// values starts as {99}, so every case also proves that ParseReply replaces what the caller passed
// and leaves it empty on failure.
TEST_P(ParseReply, ChecksBeforeItInterprets) {
    const TParseCase& c = GetParam();
    TOwned<TTestRTUDriver> driver = QuietDriver();
    TIOPacket packet;
    packet.WriteResult = c.WriteResult;
    packet.ReadResult = c.ReadResult;
    packet.WriteBuffer = c.Request;
    packet.ReadBuffer = c.Reply;
    TArrayOfDouble values{99};
    const TProtocolIOResult result = driver->ParseReply(packet, values);
    // Results are compared by name so that a mismatch prints readable names instead of numbers.
    EXPECT_EQ(ProtocolIOResultName(result), std::string(ProtocolIOResultName(c.Result)));
    EXPECT_EQ(values, c.Values);
}

// Port results are judged before any byte, even when the reply is sound. A timeout on either side
// gives ioTimeOut, a port error gives ioCommError, and a write not ready or never run gives
// ioDriverError. A reply from station 2 gives ioCommError. After a read timeout, an unchecked
// exception reply still names its code when it comes from station 1, but only times out when it
// comes from station 2. A byte count short of the quantity fails. Extra data past the quantity is
// dropped, so {5} is kept from {5, 6}.
INSTANTIATE_TEST_SUITE_P(
    Packets, ParseReply,
    ::testing::Values(
        TParseCase{"Sound", iorOK, iorOK, ReadOneRequest, Answer1234, {1234}, ioOk},
        TParseCase{"WriteTimedOut", iorTimeOut, iorOK, ReadOneRequest, Answer1234, {}, ioTimeOut},
        TParseCase{
            "WriteNotReady", iorNotReady, iorOK, ReadOneRequest, Answer1234, {}, ioDriverError},
        TParseCase{"WriteNeverRan", iorNone, iorOK, ReadOneRequest, Answer1234, {}, ioDriverError},
        TParseCase{
            "WritePortError", iorPortError, iorOK, ReadOneRequest, Answer1234, {}, ioCommError},
        TParseCase{"ReadTimedOut", iorOK, iorTimeOut, ReadOneRequest, Answer1234, {}, ioTimeOut},
        TParseCase{
            "ReadPortError", iorOK, iorPortError, ReadOneRequest, Answer1234, {}, ioCommError},
        TParseCase{"NoRequest", iorOK, iorOK, {}, Answer1234, {}, ioDriverError},
        TParseCase{"NoReply", iorOK, iorOK, ReadOneRequest, {}, {}, ioDriverError},
        TParseCase{"AnotherStation",
                   iorOK,
                   iorOK,
                   ReadOneRequest,
                   Framed({0x02, 0x03, 0x02, 0x04, 0xD2}),
                   {},
                   ioCommError},
        TParseCase{"AnotherStationsExceptionAfterATimeOut",
                   iorOK,
                   iorTimeOut,
                   ReadOneRequest,
                   {0x02, 0x83, 0x02, 0x00, 0x00},
                   {},
                   ioTimeOut},
        TParseCase{"RequestCrcWrong",
                   iorOK,
                   iorOK,
                   {0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC9},
                   Answer1234,
                   {},
                   ioCommError},
        TParseCase{"ReplyHighCrcByteWrong",
                   iorOK,
                   iorOK,
                   ReadOneRequest,
                   {0x01, 0x03, 0x02, 0x04, 0xD2, 0x3A, 0xD8},
                   {},
                   ioCommError},
        TParseCase{"ReplyTooShortForACrc",
                   iorOK,
                   iorOK,
                   ReadOneRequest,
                   {0x01, 0x03, 0x02},
                   {},
                   ioCommError},
        TParseCase{"TimedOutExceptionReplyStillNamesTheException",
                   iorOK,
                   iorTimeOut,
                   ReadOneRequest,
                   {0x01, 0x83, 0x02, 0x00, 0x00},
                   {},
                   ioIllegalRegAddress},
        TParseCase{"UnknownExceptionCode",
                   iorOK,
                   iorOK,
                   ReadOneRequest,
                   Framed({0x01, 0x83, 0x09}),
                   {},
                   ioCommError},
        TParseCase{"ExceptionToAWriteOfRegisters",
                   iorOK,
                   iorOK,
                   Framed({0x01, 0x10, 0x00, 0x28, 0x00, 0x01, 0x02, 0x00, 0x07}),
                   Framed({0x01, 0x90, 0x03}),
                   {},
                   ioIllegalValue},
        TParseCase{"ByteCountShortOfTheQuantity",
                   iorOK,
                   iorOK,
                   Framed({0x01, 0x03, 0x00, 0x08, 0x00, 0x02}),
                   Framed({0x01, 0x03, 0x02, 0x04, 0xD2}),
                   {},
                   ioCommError},
        TParseCase{"CoilsShortOfTheQuantity",
                   iorOK,
                   iorOK,
                   Framed({0x01, 0x01, 0x00, 0x00, 0x00, 0x09}),
                   Framed({0x01, 0x01, 0x01, 0xFF}),
                   {},
                   ioCommError},
        TParseCase{"MoreDataThanAskedIsIgnored",
                   iorOK,
                   iorOK,
                   ReadOneRequest,
                   Framed({0x01, 0x03, 0x04, 0x00, 0x05, 0x00, 0x06}),
                   {5},
                   ioOk},
        TParseCase{"AnswerToAnotherFunction",
                   iorOK,
                   iorOK,
                   ReadOneRequest,
                   Framed({0x01, 0x04, 0x02, 0x04, 0xD2}),
                   {},
                   ioCommError},
        TParseCase{"RequestOfAnUnknownFunction",
                   iorOK,
                   iorOK,
                   Framed({0x01, 0x2B, 0x0E}),
                   Framed({0x01, 0x2B, 0x0E}),
                   {},
                   ioDriverError},
        TParseCase{"WrittenCoilsComeBackAsValues",
                   iorOK,
                   iorOK,
                   Framed({0x01, 0x0F, 0x00, 0x00, 0x00, 0x03, 0x01, 0x05}),
                   Framed({0x01, 0x0F, 0x00, 0x00, 0x00, 0x03}),
                   {1, 0, 1},
                   ioOk},
        TParseCase{"WrittenRegisterComesBackAsValue",
                   iorOK,
                   iorOK,
                   Framed({0x01, 0x06, 0x00, 0x08, 0xFF, 0xFE}),
                   Framed({0x01, 0x06, 0x00, 0x08, 0xFF, 0xFE}),
                   {65534},
                   ioOk},
        TParseCase{"ExceptionStatusKeepsNoValue",
                   iorOK,
                   iorOK,
                   Framed({0x01, 0x07}),
                   Framed({0x01, 0x07, 0x00}),
                   {},
                   ioOk}),
    [](const ::testing::TestParamInfo<TParseCase>& param) { return param.param.Name; });

// One request record, the values to write and the whole frame length BuildRequest must produce.
struct TRefusalCase {
    std::string Name;
    TTagRec Rec;
    TArrayOfDouble Values;
    // The length includes the CRC. A read or single write is 8 bytes. A multiple write is 9 plus
    // its data bytes, so 123 registers give 9 + 246 = 255 and 1968 coils give 9 + 1968 / 8 = 255.
    std::size_t FrameLength; // 0: refused
};

class RequestLimits : public ::testing::TestWithParam<TRefusalCase> {};

// request starts as {0xAA}, so a refusal must empty the buffer rather than leave old bytes in it.
// Every frame that is built must carry a valid CRC.
TEST_P(RequestLimits, FrameLengthOrNothing) {
    const TRefusalCase& c = GetParam();
    TOwned<TTestRTUDriver> driver = QuietDriver();
    BYTES request{0xAA};
    driver->BuildRequest(c.Rec, c.Values, request);
    EXPECT_EQ(request.size(), c.FrameLength);
    if (!request.empty()) {
        EXPECT_TRUE(CheckCrc16(request));
    }
}

// Sets the offset that is added to the record's address. With address 65534, two registers and
// offset 1, the span reaches 65536 and is refused, though it would fit without the offset.
TTagRec Shifted(TTagRec rec, std::int32_t offset) {
    rec.OffSet = offset;
    return rec;
}

// Register writes refuse values that are not finite, while a coil write accepts NaN and builds its
// frame.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Accepted stations run from 1 to 255. Station 256 or 257 would send the low byte 0 or 1, so both
// are refused. Reads take 1 to 125 registers or 1 to 2000 bits. Address plus quantity may reach
// 65536 but not pass it: 65535 with 1 is built, 65535 with 2 is refused. Writes take at most 123
// registers or 1968 coils. A write must have at least as many values as its size; extras are
// ignored, so size 2 with three values gives 9 + 4 = 13. A read function used for a write is
// refused, and so is the reverse.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestLimits,
    ::testing::Values(
        TRefusalCase{"Station255", WriteRec(255, 6, 8, 1), {1}, 8},
        TRefusalCase{"Station256WouldBeABroadcast", WriteRec(256, 6, 8, 1), {1}, 0},
        TRefusalCase{"Station257WouldBeStation1", ReadRec(257, 3, 8, 1), {}, 0},
        TRefusalCase{"NegativeStation", ReadRec(-1, 3, 8, 1), {}, 0},
        TRefusalCase{"Read125Registers", ReadRec(1, 3, 0, 125), {}, 8},
        TRefusalCase{"Read126Registers", ReadRec(1, 4, 0, 126), {}, 0},
        TRefusalCase{"ReadNoRegister", ReadRec(1, 3, 0, 0), {}, 0},
        TRefusalCase{"Read2000Coils", ReadRec(1, 1, 0, 2000), {}, 8},
        TRefusalCase{"Read2001Inputs", ReadRec(1, 2, 0, 2001), {}, 0},
        TRefusalCase{"LastAddress", ReadRec(1, 3, 65535, 1), {}, 8},
        TRefusalCase{"PastTheLastAddress", ReadRec(1, 3, 65535, 2), {}, 0},
        TRefusalCase{"AddressBeyond16Bits", WriteRec(1, 6, 65536, 1), {1}, 0},
        TRefusalCase{"NegativeAddress", WriteRec(1, 5, -1, 1), {1}, 0},
        TRefusalCase{"Write123Registers", WriteRec(1, 16, 0, 123), TArrayOfDouble(123, 1), 255},
        TRefusalCase{"Write124Registers", WriteRec(1, 16, 0, 124), TArrayOfDouble(124, 1), 0},
        TRefusalCase{"Write200RegistersWouldWrapTheByteCount", WriteRec(1, 16, 0, 200),
                     TArrayOfDouble(200, 1), 0},
        TRefusalCase{"WriteRegistersWithTooFewValues", WriteRec(1, 16, 0, 3), {1, 2}, 0},
        TRefusalCase{"WriteRegistersWithMoreValuesThanSize", WriteRec(1, 16, 0, 2), {1, 2, 3}, 13},
        TRefusalCase{
            "WriteRegistersPastTheLastAddress", Shifted(WriteRec(1, 16, 65534, 2), 1), {1, 2}, 0},
        TRefusalCase{"Write1968Coils", WriteRec(1, 15, 0, 1968), {1}, 9 + 246},
        TRefusalCase{"Write1969Coils", WriteRec(1, 15, 0, 1969), {1}, 0},
        TRefusalCase{"RegisterValueNaN", WriteRec(1, 6, 0, 1), {NaN}, 0},
        TRefusalCase{"RegisterValueInfinite", WriteRec(1, 16, 0, 2), {1, -Inf}, 0},
        TRefusalCase{"CoilValueNaNIsOn", WriteRec(1, 5, 0, 1), {NaN}, 8},
        TRefusalCase{"ReadWithAWriteFunction", ReadRec(1, 6, 0, 1), {}, 0},
        TRefusalCase{"WriteWithAReadFunction", WriteRec(1, 3, 0, 1), {1}, 0},
        TRefusalCase{"WriteWithFunction7", WriteRec(1, 7, 0, 1), {1}, 0}),
    [](const ::testing::TestParamInfo<TRefusalCase>& param) { return param.param.Name; });

// Values are truncated toward zero and kept modulo 65536. -1.5 becomes -1, which is 0xFFFF.
// 65543.9 becomes 65543, which is 0x0007. -65535 becomes 0x0001. The byte count is 6 for three
// registers.
TEST(RtuFrames, LargeAndNegativeRegisterValuesKeepTheirLow16Bits) {
    TOwned<TTestRTUDriver> driver = QuietDriver();
    BYTES request;
    driver->BuildRequest(WriteRec(1, 16, 0, 3), {-1.5, 65536 + 7.9, -65535}, request);
    EXPECT_EQ(request, Framed({0x01, 0x10, 0x00, 0x00, 0x00, 0x03, 0x06, 0xFF, 0xFF, 0x00, 0x07,
                               0x00, 0x01}));
}

} // namespace
} // namespace korvinta
