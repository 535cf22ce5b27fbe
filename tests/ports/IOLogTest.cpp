/*
 * Tests for the IO log. The line helpers give a hex dump, a time stamp, and one or two lines per
 * command kind. The log file creates a missing path or appends to an existing one, reports an open
 * failure with the system's error text, and refuses a file another descriptor holds an exclusive
 * flock on. The file tests run in a fresh temporary directory that the fixture removes afterwards.
 */
#include "platform/Exception.h"
#include "platform/FileText.h"
#include "ports/IOLogFile.h"
#include "ports/IOLogLines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <clocale>

namespace korvinta {
namespace {

// The write succeeded and the read timed out, so each formatted line shows a different result; the
// same sample serves every command kind.
TIOPacket SamplePacket() {
    TIOPacket packet;
    packet.WriteResult = iorOK;
    packet.WriteBuffer = {0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC8};
    packet.ReadResult = iorTimeOut;
    packet.ReadBuffer = {0x01, 0x03, 0xAB, 0, 0};
    return packet;
}

TEST(IOLogLines, HexDumpCoversTheWholeBuffer) {
    EXPECT_EQ(HexDump({}), "");
    EXPECT_EQ(HexDump({0x00, 0x0F, 0xA5, 0xFF}), "00 0F A5 FF ");
}

TEST(IOLogLines, TimeStampHasMonthDayTimeAndMilliseconds) {
    // Month names follow the LC_TIME locale, so the expected texts hold only under the C locale.
    ASSERT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
    EXPECT_EQ(IOLogTimeStamp(EncodeDateTime(2024, 3, 5, 7, 8, 9, 45)), "Mar-05 07:08:09.045");
    EXPECT_EQ(IOLogTimeStamp(EncodeDateTime(2023, 12, 31, 23, 59, 59, 999)), "Dec-31 23:59:59.999");
}

TEST(IOLogLines, LinesByCommandKind) {
    const TDateTime stamp = EncodeDateTime(2024, 1, 2, 3, 4, 5, 6);
    const std::string writeTail = "Result=iorOK, Written:    01 03 00 08 00 01 05 C8 \r\n";
    const std::string readTail = "Result=iorTimeOut, Received: 01 03 AB 00 00 \r\n";
    const std::string head = "Jan-02 03:04:05.006, ";
    struct Case {
        TIOCommandKind kind;
        std::string lines;
    };
    // Read-then-write kinds log the read line first, and write-then-read kinds the write line
    // first; iocNone and the out-of-range kind 9 log nothing.
    const Case cases[] = {
        {iocNone, ""},
        {iocRead, head + "iocRead, " + readTail},
        {iocReadWrite, head + "iocReadWrite, " + readTail + head + "iocReadWrite, " + writeTail},
        {iocWrite, head + "iocWrite, " + writeTail},
        {iocWriteRead, head + "iocWriteRead, " + writeTail + head + "iocWriteRead, " + readTail},
        {static_cast<TIOCommandKind>(9), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatIOLogLines(c.kind, SamplePacket(), stamp), c.lines) << c.kind;
    }
}

class IOLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
        // literal.
        char pattern[] = "/tmp/korvinta-iolog-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        ::unlink((dir_ + "/io.log").c_str());
        ::rmdir(dir_.c_str());
    }
    std::string dir_;
};

TEST_F(IOLogFileTest, CreatesAMissingFileAndAppendsToAnExistingOne) {
    const std::string path = dir_ + "/io.log";
    {
        TIOLogFile log(path);
        log.Append("first\r\n");
    }
    EXPECT_EQ(ReadFileText(path), "first\r\n");
    {
        TIOLogFile log(path);
        log.Append("second\r\n");
    }
    EXPECT_EQ(ReadFileText(path), "first\r\nsecond\r\n");
}

TEST_F(IOLogFileTest, OpeningFailsWithTheSystemsText) {
    try {
        TIOLogFile log(dir_ + "/missing/io.log");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), dir_ + "/missing/io.log: No such file or directory");
    }
}

TEST_F(IOLogFileTest, AFileAnotherWriterHoldsIsRefused) {
    const std::string path = dir_ + "/io.log";
    const int other = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // The exclusive flock on the other descriptor makes opening fail; once that descriptor is
    // closed, the same path opens.
    EXPECT_THROW(TIOLogFile{path}, Exception);
    ::close(other);
    EXPECT_NO_THROW(TIOLogFile{path});
}

} // namespace
} // namespace korvinta
