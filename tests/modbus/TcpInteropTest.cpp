// Our Modbus TCP stack (numeric tag, TCP driver, TCP port) against an independent Modbus TCP
// server (libmodbus), and against a loopback server that answers with spoiled MBAP headers.

#include "../ports/LoopbackServer.h"
#include "modbus/LibModbusTcpServer.h"
#include "modbus/ModBusTCPDriver.h"
#include "modbus/ResultName.h"
#include "ports/TcpPort.h"
#include "tags/PLCTagNumber.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace korvinta {
namespace {

// The station address that every tag gets through TcpStack::Tag. RequestFrames expects it as the
// seventh byte of the request, the unit id.
constexpr int Unit = 17;

// Owns a TCP port and a Modbus TCP driver aimed at one local server port. Tags made by Tag talk
// through that driver.
class TcpStack {
public:
    // The port is configured and activated before the driver is given it. Each test asserts
    // Active() before reading, so a failed connection stops the test there.
    explicit TcpStack(std::uint16_t tcpPort) {
        port_->SetHost("127.0.0.1");
        port_->SetTCPPort(tcpPort);
        // Generous, so that a busy machine delaying the server thread is not taken for silence.
        port_->SetTimeout(1000);
        port_->SetActive(true);
        driver_->SetReadSomethingAlways(false);
        driver_->SetCommunicationPort(port_.get());
    }
    ~TcpStack() {
        driver_.reset(); // its tags forget it; then the port it used
        port_.reset();
    }

    bool Active() const { return port_->Active(); }
    TModBusTCPDriver& Driver() { return *driver_; }

    // A tag that reads and writes synchronously only.
    TOwned<TPLCTagNumber> Tag(std::uint32_t readFunction, std::uint32_t address,
                              std::uint32_t writeFunction = 0) {
        // The tag has no owner; the returned handle frees it. With AutoRead off it reads only on
        // an explicit Read(). SyncWrites makes SetValue write at once, so LastSyncWriteStatus is
        // set as soon as SetValue returns.
        TOwned<TPLCTagNumber> tag = Create<TPLCTagNumber>(nullptr);
        tag->SetAutoRead(false);
        tag->SetSyncWrites(true);
        tag->SetPLCStation(Unit);
        tag->SetMemReadFunction(readFunction);
        tag->SetMemWriteFunction(writeFunction);
        tag->SetMemAddress(address);
        tag->SetTagType(pttWord);
        tag->SetProtocolDriver(driver_.get());
        return tag;
    }

private:
    TOwned<TTCPPortDriver> port_ = Create<TTCPPortDriver>(nullptr);
    TOwned<TModBusTCPDriver> driver_ = Create<TModBusTCPDriver>(nullptr);
};

// Registers are seeded in libmodbus's map before Start, so the expected read values are known.
TEST(TcpInterop, ReadsWritesAndExceptionsAgainstLibModbus) {
    TLibModbusTcpServer server;
    server.Data().tab_registers[10] = 1234;
    server.Data().tab_input_registers[5] = 555;
    server.Start();
    TcpStack stack(server.Port());
    ASSERT_TRUE(stack.Active());

    struct TCase {
        const char* name;
        std::uint32_t function;
        std::uint32_t address;
        const char* status;
        double value;
    };
    // Register 500 lies outside the server's map, and libmodbus answers with Modbus exception 2
    // (illegal data address). The driver reports that as ioIllegalRegAddress and records
    // fcException.
    const TCase reads[] = {
        {"holding register", 3, 10, "ioOk", 1234},
        {"input register", 4, 5, "ioOk", 555},
        {"address beyond the server's", 3, 500, "ioIllegalRegAddress", 0},
    };
    for (const TCase& c : reads) {
        SCOPED_TRACE(c.name);
        TOwned<TPLCTagNumber> tag = stack.Tag(c.function, c.address);
        tag->Read();
        EXPECT_EQ(Name(tag->LastSyncReadStatus()), c.status);
        // LastFailure is checked only on a failed read, where it holds the exception.
        if (tag->LastSyncReadStatus() == ioOk) {
            EXPECT_EQ(tag->Value(), c.value);
        } else {
            EXPECT_EQ(stack.Driver().LastFailure().Cause, fcException);
            EXPECT_EQ(stack.Driver().LastFailure().ExceptionCode, 2);
        }
    }

    // Function 3 reads register 20 and function 6 writes it. The read-back shows the value reached
    // the server, not only the tag.
    TOwned<TPLCTagNumber> tag = stack.Tag(3, 20, 6);
    tag->SetValue(4321);
    EXPECT_EQ(Name(tag->LastSyncWriteStatus()), "ioOk");
    tag->Read();
    EXPECT_EQ(tag->Value(), 4321);
}

// The header fields of an answer to a read of one holding register (value 0x0102): the
// transaction id as the request's plus Delta, the protocol id and the length field.
struct THeader {
    // The defaults form a sound header. Length 5 counts the unit id, function, byte count and the
    // two data bytes that Reply sends.
    int Delta = 0;
    std::uint16_t Protocol = 0;
    std::uint16_t Length = 5;
};

// The transaction id is request bytes 0-1 plus Delta, wrapped to 16 bits: request id 0x0001 with
// Delta -1 gives 0x0000, a stale reply. The unit id is echoed from request[6], followed by
// function 3, byte count 2 and data 0x01 0x02.
BYTES Reply(const BYTES& request, const THeader& header) {
    const auto transaction =
        static_cast<std::uint16_t>((request[0] << 8 | request[1]) + header.Delta);
    return {static_cast<std::uint8_t>(transaction >> 8),
            static_cast<std::uint8_t>(transaction),
            static_cast<std::uint8_t>(header.Protocol >> 8),
            static_cast<std::uint8_t>(header.Protocol),
            static_cast<std::uint8_t>(header.Length >> 8),
            static_cast<std::uint8_t>(header.Length),
            request[6],
            0x03,
            0x02,
            0x01,
            0x02};
}

// Reads each request and answers it with one frame per header.
void ServeAnswers(int fd, const std::vector<THeader>& answers) {
    // The 7-byte MBAP header is read first. Its length field counts from the unit id, which is
    // already byte 6, so rest is length minus 1: a read request with length 6 leaves 5 bytes
    // (function, address, count).
    BYTES request(7);
    while (ReceiveAll(fd, request.data(), 7)) {
        const std::size_t rest = static_cast<std::size_t>(request[4] << 8 | request[5]) - 1;
        request.resize(7 + rest);
        if (!ReceiveAll(fd, request.data() + 7, rest)) {
            return;
        }
        // Each header yields a full frame for the same request, so a case can put a stale reply
        // ahead of the right one.
        for (const THeader& header : answers) {
            const BYTES frame = Reply(request, header);
            SendAll(fd, frame.data(), frame.size());
        }
        // Shrinks the buffer back so the next header lands at the start.
        request.resize(7);
    }
}

// A length of 0 or 300 disagrees with the five bytes that follow, and protocol 1 is not Modbus's
// 0; each must be refused as fcBadReply. A stale id must be skipped in favour of the matching
// frame. When only a wrong id arrives, the read waits out the port timeout and ends as
// ioEmptyPacket with fcNoReply.
TEST(TcpFaults, SpoiledHeadersAndStaleReplies) {
    struct TCase {
        const char* name;
        std::vector<THeader> answers;
        const char* status;
        TIOFailureCause cause;
    };
    const TCase cases[] = {
        {"sound", {{}}, "ioOk", fcNone},
        {"length 0", {{0, 0, 0}}, "ioCommError", fcBadReply},
        {"length 300", {{0, 0, 300}}, "ioCommError", fcBadReply},
        {"protocol 1", {{0, 1, 5}}, "ioCommError", fcBadReply},
        {"stale reply, then ours", {{-1, 0, 5}, {}}, "ioOk", fcNone},
        {"only a wrong transaction id", {{7, 0, 5}}, "ioEmptyPacket", fcNoReply},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server and stack, so frames left over from one case cannot reach
        // the next.
        TLoopbackServer server([&c](int fd) { ServeAnswers(fd, c.answers); });
        TcpStack stack(server.Port());
        ASSERT_TRUE(stack.Active());
        TOwned<TPLCTagNumber> tag = stack.Tag(3, 0);
        tag->Read();
        EXPECT_EQ(Name(tag->LastSyncReadStatus()), c.status);
        EXPECT_EQ(stack.Driver().LastFailure().Cause, c.cause);
        // Data bytes 0x01 0x02 from Reply make 0x0102.
        if (c.cause == fcNone) {
            EXPECT_EQ(tag->Value(), 0x0102);
        }
    }
}

// BuildRequest is called with no port. Expected: transaction 1, protocol 0, length 6, unit 17,
// function 3, address 0x000A, count 1. The second call gets transaction 2. Station 256 does not
// fit the one-byte unit id, and the output that held the earlier frame must come back empty.
TEST(TcpFraming, RequestFrames) {
    TOwned<TModBusTCPDriver> driver = Create<TModBusTCPDriver>(nullptr);
    TTagRec rec;
    rec.Station = Unit;
    rec.Address = 10;
    rec.Size = 1;
    rec.ReadFunction = 3;
    BYTES first;
    BYTES second;
    driver->BuildRequest(rec, {}, first);
    driver->BuildRequest(rec, {}, second);
    EXPECT_EQ(first,
              (BYTES{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, Unit, 0x03, 0x00, 0x0A, 0x00, 0x01}));
    EXPECT_EQ(second[1], 0x02) << "every request has a transaction id of its own";
    rec.Station = 256;
    driver->BuildRequest(rec, {}, first);
    EXPECT_TRUE(first.empty());
}

} // namespace
} // namespace korvinta
