/*
 * Tests TBusFrameAssembler, which turns I/O monitor records into monitor lines. Each written
 * request becomes a sent line. Reply bytes split between a write-read record and later reads, even
 * across Add calls, are joined into one received line that is judged as a whole. In RTU mode a
 * line reports a CRC error, a Modbus exception, a timeout with no reply or a partial one, or a
 * port error; in MBAP mode the header is also checked and its size is given for display; in other
 * modes each read stays its own line. Exception names and the column and file texts are tested
 * too.
 */
#include "app/BusFrameAssembler.h"
#include "app/BusMonitorText.h"
#include "modbus/Framed.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

// Framed appends two check bytes, 05 C8 for this request as the formatted text further down shows;
// the request reads one register at address 8 of device 1.
const BYTES Request = Framed({0x01, 0x03, 0x00, 0x08, 0x00, 0x01});
// A reply with a byte count of 2 and register value 9, seven bytes in all once framed.
const BYTES Reply = Framed({0x01, 0x03, 0x02, 0x00, 0x09});

// The fields in order are time, command, written bytes, write result, bytes read and read result.
TIOMonitorRecord WriteRead(const BYTES& written, BYTES header, TIOResult readResult = iorOK) {
    return {1.0, iocWriteRead, written, iorOK, std::move(header), readResult};
}

// A read alone has nothing written, so its write result is iorNone.
TIOMonitorRecord Read(BYTES received, TIOResult readResult = iorOK) {
    return {2.0, iocRead, {}, iorNone, std::move(received), readResult};
}

// The first three bytes, device, function code and byte count, as the write-read receives them
// before the rest.
BYTES Head(const BYTES& frame) {
    return {frame.begin(), frame.begin() + 3};
}

BYTES Tail(const BYTES& frame) {
    return {frame.begin() + 3, frame.end()};
}

struct Expected {
    bool Sent;
    BYTES Bytes;
    const char* Result;
    bool Ok;
};

// Compares line by line; SCOPED_TRACE names the index of a failing line.
void ExpectLines(const std::vector<TBusMonitorLine>& lines, const std::vector<Expected>& expected) {
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t n = 0; n < lines.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(lines[n].Sent, expected[n].Sent);
        EXPECT_EQ(lines[n].Bytes, expected[n].Bytes);
        EXPECT_EQ(lines[n].Result, expected[n].Result);
        EXPECT_EQ(lines[n].Ok, expected[n].Ok);
    }
}

TEST(BusFrameAssemblerTest, AReplyReadInPartsIsOneFrame) {
    TBusFrameAssembler assembler(bfRtu);
    ExpectLines(assembler.Add({WriteRead(Request, Head(Reply)), Read(Tail(Reply))}),
                {{true, Request, "успешно", true}, {false, Reply, "успешно", true}});
}

// The head is held across Add calls until the rest arrives, and only then is the reply shown.
TEST(BusFrameAssemblerTest, AReplyWhoseRestComesInALaterBatchWaitsForIt) {
    TBusFrameAssembler assembler(bfRtu);
    ExpectLines(assembler.Add({WriteRead(Request, Head(Reply))}),
                {{true, Request, "успешно", true}});
    ExpectLines(assembler.Add({Read(Tail(Reply))}), {{false, Reply, "успешно", true}});
}

TEST(BusFrameAssemblerTest, JudgesReplies) {
    BYTES garbled = Reply;
    // Changing the last byte breaks the check bytes, so the frame fails as a CRC error.
    garbled.back() ^= 0x5A;
    // 0x83 is function 3 with its high bit set, carrying exception code 2.
    const BYTES exception = Framed({0x01, 0x83, 0x02});
    struct Case {
        std::vector<TIOMonitorRecord> Records;
        Expected Reply;
    } const cases[] = {
        {{WriteRead(Request, Head(garbled)), Read(Tail(garbled))},
         {false, garbled, "ошибка CRC", false}},
        {{WriteRead(Request, Head(exception)), Read(Tail(exception))},
         {false, exception, "исключение 02: Недопустимый адрес данных", false}},
        {{WriteRead(Request, {}, iorTimeOut)}, {false, {}, "тайм-аут: нет ответа", false}},
        {{WriteRead(Request, Head(Reply)), Read({0x00}, iorTimeOut)},
         {false, {0x01, 0x03, 0x02, 0x00}, "тайм-аут: неполный ответ", false}},
        {{WriteRead(Request, {}, iorPortError)}, {false, {}, "ошибка порта", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reply.Result);
        TBusFrameAssembler assembler(bfRtu);
        ExpectLines(assembler.Add(c.Records), {{true, Request, "успешно", true}, c.Reply});
    }
}

// A second write-read arriving while the first reply is still incomplete closes that reply as an
// incomplete timeout, showing the bytes received so far.
TEST(BusFrameAssemblerTest, TheNextRequestEndsAReplyThatNeverCompleted) {
    TBusFrameAssembler assembler(bfRtu);
    ExpectLines(assembler.Add({WriteRead(Request, Head(Reply)), WriteRead(Request, Head(Reply)),
                               Read(Tail(Reply))}),
                {{true, Request, "успешно", true},
                 {false, Head(Reply), "тайм-аут: неполный ответ", false},
                 {true, Request, "успешно", true},
                 {false, Reply, "успешно", true}});
}

TEST(BusFrameAssemblerTest, AFailedWriteSaysSo) {
    TBusFrameAssembler assembler(bfRtu);
    // A plain write expects no reply, so its own timeout is the only line.
    TIOMonitorRecord broadcast{1.0, iocWrite, Request, iorTimeOut, {}, iorNone};
    ExpectLines(assembler.Add({broadcast}), {{true, Request, "тайм-аут записи", false}});
}

TEST(BusFrameAssemblerTest, ResetForgetsAReplyBegunBeforeAGap) {
    TBusFrameAssembler assembler(bfRtu);
    assembler.Add({WriteRead(Request, Head(Reply))});
    // Reset drops the buffered head, so nothing joins the tail that follows.
    assembler.Reset();
    // The rest alone is no whole frame: it waits, and the next request shows it cut short.
    ExpectLines(assembler.Add({Read(Tail(Reply)), WriteRead(Request, {}, iorTimeOut)}),
                {{false, Tail(Reply), "тайм-аут: неполный ответ", false},
                 {true, Request, "успешно", true},
                 {false, {}, "тайм-аут: нет ответа", false}});
}

// Without a frame format to judge, each read becomes its own line carrying that read's result.
TEST(BusFrameAssemblerTest, WithoutRtuEveryReadIsALine) {
    TBusFrameAssembler assembler(bfOther);
    const BYTES ascii{'L', '1', 'M', '1', '1', '*'};
    ExpectLines(assembler.Add({WriteRead(ascii, {'L', '1'}), Read({'M'}, iorTimeOut)}),
                {{true, ascii, "успешно", true},
                 {false, {'L', '1'}, "успешно", true},
                 {false, {'M'}, "тайм-аут: неполный ответ", false}});
}

TEST(ModBusExceptionNameTest, NamesTheStandardCodes) {
    EXPECT_EQ(ModBusExceptionName(1), "Недопустимая функция");
    EXPECT_EQ(ModBusExceptionName(2), "Недопустимый адрес данных");
    EXPECT_EQ(ModBusExceptionName(3), "Недопустимое значение данных");
    EXPECT_EQ(ModBusExceptionName(6), "Устройство занято");
    EXPECT_EQ(ModBusExceptionName(0x0B), "Устройство за шлюзом не ответило");
    EXPECT_EQ(ModBusExceptionName(0x7F), "Неизвестное исключение");
}

TEST(BusMonitorTextTest, ColumnsAndFile) {
    // The time column keeps the milliseconds, 207 here, after the seconds.
    const TDateTime stamp = EncodeDateTime(2026, 3, 2, 12, 4, 31, 207);
    EXPECT_EQ(BusMonitorTimeText(stamp), "12:04:31.207");
    EXPECT_EQ(BusMonitorDirectionText(true), "передано");
    EXPECT_EQ(BusMonitorDirectionText(false), "принято");
    // Each byte is written as two uppercase hex digits, separated by single spaces.
    EXPECT_EQ(BusMonitorBytesText(Request), "01 03 00 08 00 01 05 C8");
    EXPECT_EQ(BusMonitorBytesText({}), "");
    // The file has a tab-separated heading row, then one row per line, each ending in a newline; a
    // line with no bytes leaves an empty column.
    EXPECT_EQ(BusMonitorFileText({{stamp, true, Request, "успешно", true},
                                  {stamp, false, {}, "тайм-аут: нет ответа", false}}),
              "Время\tНаправление\tБайты\tРезультат\n"
              "12:04:31.207\tпередано\t01 03 00 08 00 01 05 C8\tуспешно\n"
              "12:04:31.207\tпринято\t\tтайм-аут: нет ответа\n");
}

// The MBAP header holds transaction 7, protocol 0 and length 6, which counts the unit byte and the
// five PDU bytes, then unit 1; the reply's length of 5 is counted the same way.
const BYTES MbapRequest{0x00, 0x07, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x08, 0x00, 0x01};
const BYTES MbapReply{0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x00, 0x09};

TEST(BusFrameAssemblerTest, ModbusTcpFramesAreJoinedJudgedAndShowTheirHeaderApart) {
    // The driver reads the header and the function code first, then what the length announces.
    const BYTES head(MbapReply.begin(), MbapReply.begin() + 8);
    const BYTES tail(MbapReply.begin() + 8, MbapReply.end());
    TBusFrameAssembler assembler(bfMbap);
    const auto lines = assembler.Add({WriteRead(MbapRequest, head), Read(tail)});
    ExpectLines(lines, {{true, MbapRequest, "успешно", true}, {false, MbapReply, "успешно", true}});
    ASSERT_EQ(lines.size(), 2u);
    // HeaderSize puts a bar after the seven header bytes, setting them apart from the function
    // code and data.
    EXPECT_EQ(BusMonitorBytesText(lines[1].Bytes, lines[1].HeaderSize),
              "00 07 00 00 00 05 01 | 03 02 00 09");
    EXPECT_EQ(BusMonitorBytesText(lines[0].Bytes, lines[0].HeaderSize),
              "00 07 00 00 00 06 01 | 03 00 08 00 01");

    // Length 3 covers the unit byte, 0x83 and code 2, and the whole frame comes in one read.
    const BYTES exception{0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x01, 0x83, 0x02};
    // The protocol field reads 1 rather than 0, so the header is refused.
    const BYTES otherProtocol{0x00, 0x09, 0x00, 0x01, 0x00, 0x03, 0x01, 0x03, 0x00};
    ExpectLines(assembler.Add({WriteRead(MbapRequest, exception)}),
                {{true, MbapRequest, "успешно", true},
                 {false, exception, "исключение 02: Недопустимый адрес данных", false}});
    ExpectLines(assembler.Add({WriteRead(MbapRequest, otherProtocol)}),
                {{true, MbapRequest, "успешно", true},
                 {false, otherProtocol, "неверный заголовок MBAP", false}});
    ExpectLines(assembler.Add({WriteRead(MbapRequest, {}, iorTimeOut)}),
                {{true, MbapRequest, "успешно", true}, {false, {}, "тайм-аут: нет ответа", false}});
}

} // namespace
} // namespace korvinta
