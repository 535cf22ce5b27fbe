// Known frames of the RTU protocol, end to end through the driver and a scripted port: the
// request written, the reads the exchange makes, the values and the result.

#include "modbus/ModBusTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvinta {
namespace {

// One exchange with a known outcome: the record and values given to the driver, the bytes the
// device sends back, and everything the driver must have written, read and returned.
struct TExampleCase {
    std::string Name;
    TTagRec Rec;
    TArrayOfDouble ToWrite; // empty: a read
    // This is the whole stream the scripted port offers, and the test requires that it be consumed
    // completely.
    BYTES Device;           // what the device answers
    // Each request frame, in order. It is empty when the driver builds nothing, as for a read with
    // function 9.
    std::vector<BYTES> Written;
    // Sizes of the port reads. Each exchange reads a 3-byte header (station, function, next byte)
    // and then the rest. For example, ReadHoldingRegister8's 7-byte answer reads 3 and then 4 (two
    // data bytes and the CRC). An 8-byte echo reads 3 then 5, and a 5-byte exception reads 3 then
    // 2. The list is empty when nothing is read.
    std::vector<std::uint32_t> Reads;
    // For writes and failed reads this stays empty.
    TArrayOfDouble Values; // reads only
    TProtocolIOResult Result;
};

// Lets gtest show a failing case by its name rather than its bytes.
void PrintTo(const TExampleCase& c, std::ostream* os) {
    *os << c.Name;
}

class RtuExamples : public ::testing::TestWithParam<TExampleCase> {};

// Every case gets a fresh bench, so no stream or script carries over between cases.
TEST_P(RtuExamples, RequestReadsValuesAndResult) {
    const TExampleCase& c = GetParam();
    TRtuBench bench;
    bench.Port->SetStream(c.Device);
    TArrayOfDouble values;
    // An empty ToWrite selects DeviceRead; otherwise the values go to DeviceWrite.
    const TProtocolIOResult result = c.ToWrite.empty()
                                         ? bench.Driver->DeviceRead(c.Rec, values, true)
                                         : bench.Driver->DeviceWrite(c.Rec, c.ToWrite, true);
    EXPECT_EQ(bench.Port->Written(), c.Written);
    EXPECT_EQ(bench.Port->ReadSizes(), c.Reads);
    EXPECT_EQ(values, c.Values);
    // Results are compared by name, so a failure shows both names rather than two numbers.
    EXPECT_EQ(ProtocolIOResultName(result), std::string(ProtocolIOResultName(c.Result)));
    // Leftover bytes would mean the driver read less of the answer than the device sent.
    EXPECT_TRUE(bench.Port->StreamLeft().empty()) << "bytes left unread";
    // The exchange must release the port lock however it ended.
    EXPECT_EQ(bench.Port->LockedBy(), 0U);
}

// Copies the record with the offset applied, for cases that write past the record's start.
TTagRec WithOffset(TTagRec rec, std::int32_t offset) {
    rec.OffSet = offset;
    return rec;
}

// Worked cases: in WriteTenCoilsWithThreeValues, address 20 plus offset 2 puts the request at
// 0x16, the quantity 3 comes from the values rather than the record's size 10, and 1,0,1 packed
// low bit first give 0x05. WriteCoilMinusHalfIsOn writes FF00 for -0.5, while 0 writes 0000.
// ReadTenCoils unpacks 0b10100101 low bit first as 1,0,1,0,0,1,0,1, then 0b10 as 0,1. A broadcast
// to station 0 is written once with no read and succeeds. A diagnostics answer that differs from
// the request gives ioCommError.
INSTANTIATE_TEST_SUITE_P(
    KnownFrames, RtuExamples,
    ::testing::Values(TExampleCase{"ReadHoldingRegister8",
                                   ReadRec(1, 3, 8, 1),
                                   {},
                                   {0x01, 0x03, 0x02, 0x04, 0xD2, 0x3A, 0xD9},
                                   {{0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC8}},
                                   {3, 4},
                                   {1234},
                                   ioOk},
                      TExampleCase{"WriteRegister8With6",
                                   WriteRec(1, 6, 8, 1),
                                   {1234},
                                   {0x01, 0x06, 0x00, 0x08, 0x04, 0xD2, 0x8A, 0x95},
                                   {{0x01, 0x06, 0x00, 0x08, 0x04, 0xD2, 0x8A, 0x95}},
                                   {3, 5},
                                   {},
                                   ioOk},
                      TExampleCase{"ExceptionReplyToFunction3",
                                   ReadRec(1, 3, 8, 1),
                                   {},
                                   {0x01, 0x83, 0x02, 0xC0, 0xF1},
                                   {{0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC8}},
                                   {3, 2},
                                   {},
                                   ioIllegalRegAddress},
                      TExampleCase{"ReadExceptionStatus",
                                   ReadRec(1, 7, 0, 1),
                                   {},
                                   Framed({0x01, 0x07, 0x6D}),
                                   {{0x01, 0x07, 0x41, 0xE2}},
                                   {3, 2},
                                   {},
                                   ioOk},
                      TExampleCase{"WriteCoil3On",
                                   WriteRec(1, 5, 3, 1),
                                   {1},
                                   {0x01, 0x05, 0x00, 0x03, 0xFF, 0x00, 0x7C, 0x3A},
                                   {{0x01, 0x05, 0x00, 0x03, 0xFF, 0x00, 0x7C, 0x3A}},
                                   {3, 5},
                                   {},
                                   ioOk},
                      TExampleCase{"WriteTwoRegistersAt40With16",
                                   WriteRec(1, 16, 40, 2),
                                   {1, 2},
                                   Framed({0x01, 0x10, 0x00, 0x28, 0x00, 0x02}),
                                   {{0x01, 0x10, 0x00, 0x28, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00,
                                     0x02, 0x20, 0x10}},
                                   {3, 5},
                                   {},
                                   ioOk},
                      TExampleCase{"ReplyWithWrongLowCrcByte",
                                   ReadRec(1, 3, 8, 1),
                                   {},
                                   {0x01, 0x03, 0x02, 0x04, 0xD2, 0x3B, 0xD9},
                                   {{0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC8}},
                                   {3, 4},
                                   {},
                                   ioCommError},
                      TExampleCase{"BroadcastWriteIsSentOnce",
                                   WriteRec(0, 6, 8, 1),
                                   {1234},
                                   {},
                                   {Framed({0x00, 0x06, 0x00, 0x08, 0x04, 0xD2})},
                                   {},
                                   {},
                                   ioOk},
                      TExampleCase{"ReadWithFunction9BuildsNothing",
                                   ReadRec(1, 9, 8, 1),
                                   {},
                                   {},
                                   {},
                                   {},
                                   {},
                                   ioIllegalRequest},
                      TExampleCase{"WriteCoilMinusHalfIsOn",
                                   WriteRec(1, 5, 3, 1),
                                   {-0.5},
                                   Framed({0x01, 0x05, 0x00, 0x03, 0xFF, 0x00}),
                                   {Framed({0x01, 0x05, 0x00, 0x03, 0xFF, 0x00})},
                                   {3, 5},
                                   {},
                                   ioOk},
                      TExampleCase{"WriteCoilZeroIsOff",
                                   WriteRec(1, 5, 3, 1),
                                   {0},
                                   Framed({0x01, 0x05, 0x00, 0x03, 0x00, 0x00}),
                                   {Framed({0x01, 0x05, 0x00, 0x03, 0x00, 0x00})},
                                   {3, 5},
                                   {},
                                   ioOk},
                      TExampleCase{"WriteTenCoilsWithThreeValues",
                                   WithOffset(WriteRec(1, 15, 20, 10), 2),
                                   {1, 0, 1},
                                   Framed({0x01, 0x0F, 0x00, 0x16, 0x00, 0x03}),
                                   {Framed({0x01, 0x0F, 0x00, 0x16, 0x00, 0x03, 0x02, 0x05, 0x00})},
                                   {3, 5},
                                   {},
                                   ioOk},
                      TExampleCase{"WriteRegisterTruncatesTowardZero",
                                   WriteRec(1, 6, 8, 1),
                                   {1234.9},
                                   {0x01, 0x06, 0x00, 0x08, 0x04, 0xD2, 0x8A, 0x95},
                                   {{0x01, 0x06, 0x00, 0x08, 0x04, 0xD2, 0x8A, 0x95}},
                                   {3, 5},
                                   {},
                                   ioOk},
                      TExampleCase{"ReadTenCoils",
                                   ReadRec(1, 1, 0, 10),
                                   {},
                                   Framed({0x01, 0x01, 0x02, 0b10100101, 0b00000010}),
                                   {Framed({0x01, 0x01, 0x00, 0x00, 0x00, 0x0A})},
                                   {3, 4},
                                   {1, 0, 1, 0, 0, 1, 0, 1, 0, 1},
                                   ioOk},
                      TExampleCase{"ReadTwoInputRegisters",
                                   ReadRec(7, 4, 0x0102, 2),
                                   {},
                                   Framed({0x07, 0x04, 0x04, 0xFF, 0xFF, 0x00, 0x2A}),
                                   {Framed({0x07, 0x04, 0x01, 0x02, 0x00, 0x02})},
                                   {3, 6},
                                   {65535, 42},
                                   ioOk},
                      TExampleCase{"DiagnosticsEcho",
                                   ReadRec(1, 8, 0, 1),
                                   {},
                                   Framed({0x01, 0x08, 0x00, 0x00, 0x00, 0x00}),
                                   {Framed({0x01, 0x08, 0x00, 0x00, 0x00, 0x00})},
                                   {3, 5},
                                   {},
                                   ioOk},
                      TExampleCase{"DiagnosticsWithAnotherAnswer",
                                   ReadRec(1, 8, 0, 1),
                                   {},
                                   Framed({0x01, 0x08, 0x00, 0x00, 0x12, 0x34}),
                                   {Framed({0x01, 0x08, 0x00, 0x00, 0x00, 0x00})},
                                   {3, 5},
                                   {},
                                   ioCommError}),
    [](const ::testing::TestParamInfo<TExampleCase>& param) { return param.param.Name; });

} // namespace
} // namespace korvinta
