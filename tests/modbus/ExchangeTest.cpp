// The request/reply exchange with bad devices and failing ports: every path ends, reports what
// went wrong and leaves the port unlocked.

#include "modbus/ModBusTestSupport.h"
#include "modbus/ResultName.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace korvinta {
namespace {

class Exchange : public ::testing::Test {
protected:
    // Every test ends by checking that no one holds the port, whatever path the exchange took, an
    // exception included.
    void TearDown() override { EXPECT_EQ(bench.Port->LockedBy(), 0U) << "port left locked"; }

    TProtocolIOResult ReadOne() {
        // Preset to a non-empty value so tests can see that a failed read clears it.
        values = {99};
        return bench.Driver->DeviceRead(ReadRec(1, 3, 8, 1), values, true);
    }

    TRtuBench bench;
    TArrayOfDouble values;
};

TEST_F(Exchange, ReplyFromAnotherStationIsDrainedByteByByteUntilTheLineIsQuiet) {
    bench.Port->SetStream(Framed({0x02, 0x03, 0x02, 0x04, 0xD2}));
    EXPECT_EQ(Name(ReadOne()), "ioCommError");
    EXPECT_TRUE(values.empty());
    // One 3-byte header read, then single-byte reads that drain the stray reply until the line is
    // quiet.
    EXPECT_EQ(bench.Port->ReadSizes(), (std::vector<std::uint32_t>{3, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(bench.Port->StreamLeft().empty());
}

TEST_F(Exchange, NoiseBeforeTheFrameFailsThisReadAndTheNextOneWorks) {
    bench.Port->SetStream({0x00, 0xFF});
    // The queued reply extends the same stream, so the drain after the noise swallows it too; the
    // first read fails and nothing is left over.
    bench.Port->QueueReply(Answer1234); // more of the same stream
    EXPECT_EQ(Name(ReadOne()), "ioCommError");
    EXPECT_TRUE(bench.Port->StreamLeft().empty());

    bench.Port->SetStream(Answer1234);
    EXPECT_EQ(Name(ReadOne()), "ioOk");
    EXPECT_EQ(values, TArrayOfDouble{1234});
}

TEST_F(Exchange, SilentDeviceIsAnEmptyPacket) {
    EXPECT_EQ(Name(ReadOne()), "ioEmptyPacket");
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(bench.Port->Written(), std::vector<BYTES>{ReadOneRequest});
    // With no reply, only the 3-byte header read happens, and exactly one request was written.
    EXPECT_EQ(bench.Port->ReadSizes(), std::vector<std::uint32_t>{3});
}

TEST_F(Exchange, HalfAHeaderIsAnEmptyPacket) {
    bench.Port->SetStream({0x01, 0x03});
    EXPECT_EQ(Name(ReadOne()), "ioEmptyPacket");
}

TEST_F(Exchange, ReplyShorterThanAnnouncedTimesOut) {
    // The header arrives but the rest falls short, so the result is a timeout rather than the
    // empty packet that a missing header gives.
    bench.Port->SetStream({0x01, 0x03, 0x02, 0x04});
    EXPECT_EQ(Name(ReadOne()), "ioTimeOut");
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(bench.Port->ReadSizes(), (std::vector<std::uint32_t>{3, 4}));
}

TEST_F(Exchange, ExceptionReplyToAWriteOfRegistersIsNoEcho) {
    bench.Port->SetStream(Framed({0x01, 0x90, 0x02}));
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(1, 16, 40, 2), {1, 2}, true)), "ioCommError");
    // The exception reply is not taken as an echo of the write; after its header, the rest is
    // drained one byte at a time.
    EXPECT_EQ(bench.Port->ReadSizes(), (std::vector<std::uint32_t>{3, 1, 1, 1}));
}

TEST_F(Exchange, ReplyThatNeverEndsIsCutAtTheLongestFrame) {
    bench.Port->SetStream({0x01, 0x03, 0xFF});
    bench.Port->Babbling = true;
    EXPECT_EQ(Name(ReadOne()), "ioCommError");
    // The two reads add up to 256 bytes, the longest RTU frame, after which the reply is given up.
    EXPECT_EQ(bench.Port->ReadSizes(), (std::vector<std::uint32_t>{3, 253}));
}

TEST_F(Exchange, FlushOfALineThatNeverGoesQuietIsBounded) {
    bench.Port->SetStream({0x02, 0x03, 0x02});
    bench.Port->Babbling = true;
    EXPECT_EQ(Name(ReadOne()), "ioCommError");
    // One header read plus at most 256 one-byte flush reads on a line that never goes quiet.
    EXPECT_EQ(bench.Port->ReadSizes().size(), 1U + 256U);
}

class FlushOnFailingPort : public Exchange, public ::testing::WithParamInterface<TIOResult> {};

TEST_P(FlushOnFailingPort, EndsAtTheFirstFailure) {
    bench.Port->SetStream(Framed({0x02, 0x03, 0x02, 0x04, 0xD2}));
    // The third read, the second byte of the flush, fails, and ReadSizes shows that nothing is
    // read after it.
    bench.Port->SetReadOutcomes({iorOK, iorOK, GetParam()});
    EXPECT_EQ(Name(ReadOne()), "ioCommError");
    EXPECT_EQ(bench.Port->ReadSizes(), (std::vector<std::uint32_t>{3, 1, 1}));
}

INSTANTIATE_TEST_SUITE_P(Failures, FlushOnFailingPort,
                         ::testing::Values(iorPortError, iorNotReady, iorNone));

class HeaderReadFailure : public Exchange, public ::testing::WithParamInterface<TIOResult> {};

TEST_P(HeaderReadFailure, IsAnEmptyPacket) {
    bench.Port->SetStream(Answer1234);
    bench.Port->SetReadOutcomes({GetParam()});
    // Any failure of the header read, a timeout included, is reported as an empty packet after
    // that single read.
    EXPECT_EQ(Name(ReadOne()), "ioEmptyPacket");
    EXPECT_EQ(bench.Port->ReadSizes(), std::vector<std::uint32_t>{3});
}

INSTANTIATE_TEST_SUITE_P(Failures, HeaderReadFailure,
                         ::testing::Values(iorTimeOut, iorPortError, iorNotReady, iorNone));

TEST_F(Exchange, ContinuationReadFailureReachesTheResult) {
    bench.Port->SetStream(Answer1234);
    // A failure of the second read is reported as a communication error, not as a timeout.
    bench.Port->SetReadOutcomes({iorOK, iorPortError});
    EXPECT_EQ(Name(ReadOne()), "ioCommError");
}

TEST_F(Exchange, WriteHalfTimedOutWhileTheReplyCame) {
    // The outcome of the write decides the result, even though a full reply waits in the stream.
    bench.Port->WriteOutcome = iorTimeOut;
    bench.Port->SetStream(Answer1234);
    EXPECT_EQ(Name(ReadOne()), "ioTimeOut");
}

TEST_F(Exchange, ClosedPortIsNoDriver) {
    bench.Port->SetActive(false);
    EXPECT_EQ(Name(ReadOne()), "ioNullDriver");
    // An inactive port refuses reads and writes alike, before anything is written.
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(0, 6, 8, 1), {1}, true)), "ioNullDriver");
    EXPECT_TRUE(bench.Port->Written().empty());
}

TEST_F(Exchange, WithoutPortIsNoDriver) {
    bench.Driver->SetCommunicationPort(nullptr);
    EXPECT_EQ(Name(ReadOne()), "ioNullDriver");
    EXPECT_TRUE(bench.Port->Written().empty());
}

TEST_F(Exchange, RequestThatCannotBeMadeIsNotSent) {
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(1, 16, 0, 3), {1, 2}, true)),
              "ioIllegalRequest");
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(1, 9, 0, 1), {1}, true)), "ioIllegalRequest");
    // Both refused requests leave the port untouched: nothing is written and nothing is read.
    EXPECT_TRUE(bench.Port->Written().empty());
    EXPECT_TRUE(bench.Port->ReadSizes().empty());
}

TEST_F(Exchange, WriteWithoutValuesReadsByTheReadFunction) {
    bench.Port->SetStream(Answer1234);
    TTagRec rec = ReadRec(1, 3, 8, 1);
    // With no values, the write falls back to the record's read settings, so the read request goes
    // out instead of a function-6 write.
    rec.WriteFunction = 6;
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(rec, {}, true)), "ioOk");
    EXPECT_EQ(bench.Port->Written(), std::vector<BYTES>{ReadOneRequest});
}

struct TBroadcastCase {
    TIOResult Write;
    TProtocolIOResult Result;
};

class BroadcastWrite : public Exchange, public ::testing::WithParamInterface<TBroadcastCase> {};

TEST_P(BroadcastWrite, ReportsTheWriteHalfAndReadsNothing) {
    // Station 0 is a broadcast, so one request goes out and no reply is awaited. The result
    // follows from the write outcome alone, and the table maps both iorNotReady and iorPortError
    // to ioDriverError.
    bench.Port->WriteOutcome = GetParam().Write;
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(0, 16, 8, 1), {5}, true)),
              Name(GetParam().Result));
    EXPECT_EQ(bench.Port->Written().size(), 1U);
    EXPECT_TRUE(bench.Port->ReadSizes().empty());
}

INSTANTIATE_TEST_SUITE_P(WriteResults, BroadcastWrite,
                         ::testing::Values(TBroadcastCase{iorOK, ioOk},
                                           TBroadcastCase{iorTimeOut, ioTimeOut},
                                           TBroadcastCase{iorNotReady, ioDriverError},
                                           TBroadcastCase{iorNone, ioNone},
                                           TBroadcastCase{iorPortError, ioDriverError}));

TEST_F(Exchange, ReadOfStationZeroWaitsForAReply) {
    // Unlike a broadcast write, a read of station 0 still waits for a reply, so it ends as an
    // empty packet after one header read.
    EXPECT_EQ(Name(bench.Driver->DeviceRead(ReadRec(0, 3, 8, 1), values, true)), "ioEmptyPacket");
    EXPECT_EQ(bench.Port->ReadSizes(), std::vector<std::uint32_t>{3});
}

TEST_F(Exchange, PortFailingWithAnExceptionStillEndsUnlocked) {
    bench.Port->ThrowInRead = true;
    // The exception reaches the caller, yet the port is left unlocked, so the next read succeeds
    // and the check in TearDown holds.
    EXPECT_THROW(ReadOne(), std::runtime_error);
    bench.Port->SetStream(Answer1234);
    EXPECT_EQ(Name(ReadOne()), "ioOk");
}

TEST_F(Exchange, BaseDriverAloneRefusesEverything) {
    TOwned<TModBusDriver> base(new TModBusDriver(nullptr));
    base->SetCommunicationPort(bench.Port);
    // request and parsed start non-empty so the test can see the base class clear them.
    BYTES request{1};
    base->BuildRequest(ReadRec(1, 3, 8, 1), {}, request);
    EXPECT_TRUE(request.empty());
    EXPECT_FALSE(base->SupportsBroadcastWrite());
    EXPECT_EQ(base->BytesStillToRead(Answer1234), 0);
    TArrayOfDouble parsed{1};
    EXPECT_EQ(Name(base->ParseReply(TIOPacket{}, parsed)), "ioDriverError");
    EXPECT_TRUE(parsed.empty());

    TResultRecorder recorder;
    TTagRec rec = ReadRec(1, 3, 8, 1);
    rec.CallBack = recorder.CallBack();
    // Read reports through the record's callback: exactly one call, with ioIllegalRequest, and
    // nothing is sent.
    base->Read(rec);
    EXPECT_EQ(recorder.Calls, 1);
    EXPECT_EQ(Name(recorder.Result), "ioIllegalRequest");
    EXPECT_TRUE(bench.Port->Written().empty());
}

} // namespace
} // namespace korvinta
