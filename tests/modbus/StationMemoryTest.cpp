// Station memory: which tags register where, how blocks form, what replies store, what the scan
// reads and what cached values report.

#include "drivers/ScanableTag.h"
#include "modbus/ModBusTagBuilder.h"
#include "modbus/ModBusTestSupport.h"
#include "modbus/ResultName.h"
#include "modbus/ScanCandidates.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvinta {
namespace {

using TSpans = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Each block's first and last address, in the order Blocks() gives them. A single register gives a
// pair such as {57, 57}, so AddressEnd is inclusive.
TSpans Spans(const TPLCMemoryManager& area) {
    TSpans spans;
    for (const auto& block : area.Blocks()) {
        spans.emplace_back(block->AddressStart(), block->AddressEnd());
    }
    return spans;
}

// Expects the area to hold exactly one block and returns the first one.
const TRegisterRange& OnlyBlock(const TPLCMemoryManager& area) {
    EXPECT_EQ(area.Blocks().size(), 1U);
    return *area.Blocks().front();
}

class StationMemory : public ::testing::Test {
protected:
    // at() throws when no station has that index, so a missing station fails the test.
    const TModBusPLC& Station(std::size_t index) const {
        return bench.Driver->Stations().at(index);
    }

    // Holds the driver under test, a port that replays a scripted stream and records the requests
    // written to it, and a Tag helper taking station, read function and address.
    TRtuBench bench;
};

// ScanValid is whether the attached tag may be scanned. StationEntry is whether the driver created
// a station for it.
struct TAttachCase {
    std::uint32_t Station;
    std::uint32_t ReadFunction;
    bool ScanValid;
    bool StationEntry;
};

class AttachValidity : public StationMemory, public ::testing::WithParamInterface<TAttachCase> {};

TEST_P(AttachValidity, DecidesScanValidityAndStationEntry) {
    const TAttachCase& c = GetParam();
    TOwned<TPLCTagNumber> tag = bench.Tag(c.Station, c.ReadFunction, 8);
    EXPECT_TRUE(bench.Driver->HasTag(tag.get()));
    EXPECT_EQ(tag->IsScanValid(), c.ScanValid);
    EXPECT_EQ(bench.Driver->Stations().size(), c.StationEntry ? 1U : 0U);
}

// Stations 1 and 255 with a read function get an entry and are scanned. Stations 0 and 256 get
// neither. A valid station whose read function is 6 or 0 gets an entry but is not scanned. The
// driver records the tag in every case.
INSTANTIATE_TEST_SUITE_P(
    Tags, AttachValidity,
    ::testing::Values(TAttachCase{1, 3, true, true}, TAttachCase{255, 1, true, true},
                      TAttachCase{0, 3, false, false}, TAttachCase{256, 3, false, false},
                      TAttachCase{5, 6, false, true}, TAttachCase{5, 0, false, true}));

// A scannable tag that is no PLC tag: it carries no Modbus address.
class TForeignTag : public TComponent, public IScanableTagInterface {
public:
    TForeignTag() : TComponent(nullptr) {}
    std::int64_t RemainingMsByValueTime() override { return 1000; }
    std::int64_t RemainingMsByScanTime() override { return 1000; }
    // valid_ starts true, so the test below shows that registration turns it off.
    bool IsScanValid() override { return valid_; }
    bool OwnsCallback(const TTagCommandCallBack& /*callback*/) override { return false; }
    void SetScanValid(bool value) override { valid_ = value; }
    void FillTagRec(TTagRec& rec, std::int32_t /*count*/, std::int32_t /*offset*/) override {
        rec = TTagRec{};
    }

private:
    bool valid_ = true;
};

// A tag of another class is recorded by the driver, turned not scan-valid, and given no station.
// Unregistering removes it again.
TEST_F(StationMemory, TagOfAnotherClassIsRegisteredButNotScanned) {
    TForeignTag tag;
    bench.Driver->RegisterTag(&tag);
    EXPECT_TRUE(bench.Driver->HasTag(&tag));
    EXPECT_FALSE(tag.IsScanValid());
    EXPECT_TRUE(bench.Driver->Stations().empty());
    bench.Driver->UnregisterTag(&tag);
    EXPECT_FALSE(bench.Driver->HasTag(&tag));
}

// 40 and 45 leave four addresses unread, within the default register hole of 10, so they share one
// block. 57 would leave eleven after 45, so it starts its own block.
TEST_F(StationMemory, NeighbouringRegistersShareABlockAcrossASmallGap) {
    TOwned<TPLCTagNumber> a = bench.Tag(5, 3, 40);
    TOwned<TPLCTagNumber> b = bench.Tag(5, 3, 45);
    TOwned<TPLCTagNumber> c = bench.Tag(5, 3, 57);
    EXPECT_EQ(Spans(*Station(0).HoldingArea), (TSpans{{40, 45}, {57, 57}}));
    EXPECT_EQ(Station(0).Station, 5);
    EXPECT_TRUE(Station(0).InputRegisterArea->Blocks().empty());
}

// Each read function has its own area. The item limits match one request: 2000 bits for coils and
// inputs, 125 registers for registers.
TEST_F(StationMemory, AreaFollowsTheReadFunction) {
    TOwned<TPLCTagNumber> coil = bench.Tag(2, 1, 1);
    TOwned<TPLCTagNumber> input = bench.Tag(2, 2, 2);
    TOwned<TPLCTagNumber> holding = bench.Tag(2, 3, 3);
    TOwned<TPLCTagNumber> inputRegister = bench.Tag(2, 4, 4);
    ASSERT_EQ(bench.Driver->Stations().size(), 1U);
    EXPECT_EQ(Spans(*Station(0).CoilArea), (TSpans{{1, 1}}));
    EXPECT_EQ(Spans(*Station(0).InputArea), (TSpans{{2, 2}}));
    EXPECT_EQ(Spans(*Station(0).HoldingArea), (TSpans{{3, 3}}));
    EXPECT_EQ(Spans(*Station(0).InputRegisterArea), (TSpans{{4, 4}}));
    EXPECT_EQ(Station(0).CoilArea->MaxBlockItems(), 2000);
    EXPECT_EQ(Station(0).InputArea->MaxBlockItems(), 2000);
    EXPECT_EQ(Station(0).HoldingArea->MaxBlockItems(), 125);
    EXPECT_EQ(Station(0).InputRegisterArea->MaxBlockItems(), 125);
}

// Register and input holes of 0 split 40 and 42 in the holding, input register and input areas of
// both stations. Coils still join across the gap until SetOutputMaxHole(0). A station created
// afterwards (station 3) starts with the current settings.
TEST_F(StationMemory, HoleSettingsApplyToEveryStationAndToNewOnes) {
    std::vector<TOwned<TPLCTagNumber>> tags;
    for (std::uint32_t station : {1U, 2U}) {
        for (std::uint32_t function : {1U, 2U, 3U, 4U}) {
            tags.push_back(bench.Tag(station, function, 40));
            tags.push_back(bench.Tag(station, function, 42));
        }
    }
    bench.Driver->SetRegisterMaxHole(0);
    bench.Driver->SetInputMaxHole(0);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Spans(*Station(i).HoldingArea), (TSpans{{40, 40}, {42, 42}}));
        EXPECT_EQ(Spans(*Station(i).InputRegisterArea), (TSpans{{40, 40}, {42, 42}}));
        EXPECT_EQ(Spans(*Station(i).InputArea), (TSpans{{40, 40}, {42, 42}}));
        EXPECT_EQ(Spans(*Station(i).CoilArea), (TSpans{{40, 42}}));
    }
    bench.Driver->SetOutputMaxHole(0);
    EXPECT_EQ(Spans(*Station(1).CoilArea), (TSpans{{40, 40}, {42, 42}}));

    TOwned<TPLCTagNumber> late = bench.Tag(3, 3, 1);
    EXPECT_EQ(Station(2).HoldingArea->MaxHole(), 0);
    EXPECT_EQ(Station(2).CoilArea->MaxHole(), 0);
}

// Coils and inputs allow a hole of 50, registers 10. The defaults reach a station when it is
// created.
TEST_F(StationMemory, HoleDefaults) {
    EXPECT_EQ(bench.Driver->OutputMaxHole(), 50U);
    EXPECT_EQ(bench.Driver->InputMaxHole(), 50U);
    EXPECT_EQ(bench.Driver->RegisterMaxHole(), 10U);
    EXPECT_EQ(bench.Driver->CommandDelay(), 5U);
    EXPECT_EQ(bench.Driver->ReplyHeaderLength(), 3);
    EXPECT_EQ(bench.Driver->FunctionCodeOffset(), 1);
    EXPECT_TRUE(bench.Driver->ReadSomethingAlways());
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 1, 0);
    EXPECT_EQ(Station(0).CoilArea->MaxHole(), 50);
    EXPECT_EQ(Station(0).InputArea->MaxHole(), 50);
    EXPECT_EQ(Station(0).HoldingArea->MaxHole(), 10);
}

// Two tags at one address keep the block until both have left. Destroying one keeps it, and
// turning auto read off on the other removes it. The station entry stays even with no blocks.
TEST_F(StationMemory, DetachRemovesTheAddressesAndKeepsTheStation) {
    TOwned<TPLCTagNumber> a = bench.Tag(4, 3, 40);
    TOwned<TPLCTagNumber> b = bench.Tag(4, 3, 40);
    a.reset();
    EXPECT_EQ(Spans(*Station(0).HoldingArea), (TSpans{{40, 40}}));
    b->SetAutoRead(false);
    EXPECT_TRUE(Station(0).HoldingArea->Blocks().empty());
    EXPECT_EQ(bench.Driver->Stations().size(), 1U);
}

// A new address moves the registration within the area. A new read function moves it to the area
// of that function.
TEST_F(StationMemory, ChangingAnAddressMovesTheRegistration) {
    TOwned<TPLCTagNumber> tag = bench.Tag(4, 3, 40);
    tag->SetMemAddress(90);
    EXPECT_EQ(Spans(*Station(0).HoldingArea), (TSpans{{90, 90}}));
    tag->SetMemReadFunction(4);
    EXPECT_TRUE(Station(0).HoldingArea->Blocks().empty());
    EXPECT_EQ(Spans(*Station(0).InputRegisterArea), (TSpans{{90, 90}}));
}

// The stranger matches the registered tag's station, function and address, but unregistering it
// must not remove the registered tag's address.
TEST_F(StationMemory, UnregisteringATagThatIsNotRegisteredLeavesOthersAlone) {
    TOwned<TPLCTagNumber> registered = bench.Tag(4, 3, 40);
    TOwned<TPLCTagNumber> stranger = Create<TPLCTagNumber>(nullptr);
    stranger->SetPLCStation(4);
    stranger->SetMemReadFunction(3);
    stranger->SetMemAddress(40);
    bench.Driver->UnregisterTag(stranger.get());
    EXPECT_EQ(Spans(*Station(0).HoldingArea), (TSpans{{40, 40}}));
}

// The reply carries 0x04D2 = 1234 with a CRC the driver accepts. It lands at offset 0 of the block
// for address 8 and counts one success.
TEST_F(StationMemory, ReadRepliesAreStoredInTheirArea) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 3, 8);
    bench.Port->SetStream({0x01, 0x03, 0x02, 0x04, 0xD2, 0x3A, 0xD9});
    TArrayOfDouble values;
    EXPECT_EQ(Name(bench.Driver->DeviceRead(ReadRec(1, 3, 8, 1), values, true)), "ioOk");
    const TRegisterRange& block = OnlyBlock(*Station(0).HoldingArea);
    EXPECT_EQ(block.ValueAt(0), 1234);
    EXPECT_EQ(block.ReadSuccess(), 1U);
    EXPECT_EQ(Name(block.LastResult()), "ioOk");
}

// Write echoes update the cache as if read back. A register write of 1234.9 stores 1234. Coil
// writes at 3 and at 4 to 5 fill the 3 to 5 block with {1, 1, 1}. The two-register write at 7
// reaches only register 8 of the block, with its second value 9.
TEST_F(StationMemory, WrittenValuesLandAsIfReadBack) {
    TOwned<TPLCTagNumber> holding = bench.Tag(1, 3, 8);
    TOwned<TPLCTagNumber> coils = bench.Tag(1, 1, 3);
    TOwned<TPLCTagNumber> coils2 = bench.Tag(1, 1, 5);
    bench.Port->SetStream({0x01, 0x06, 0x00, 0x08, 0x04, 0xD2, 0x8A, 0x95});
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(1, 6, 8, 1), {1234.9}, true)), "ioOk");
    EXPECT_EQ(OnlyBlock(*Station(0).HoldingArea).ValueAt(0), 1234);

    bench.Port->SetStream({0x01, 0x05, 0x00, 0x03, 0xFF, 0x00, 0x7C, 0x3A});
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(1, 5, 3, 1), {1}, true)), "ioOk");
    bench.Port->SetStream(Framed({0x01, 0x0F, 0x00, 0x04, 0x00, 0x02}));
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(1, 15, 4, 2), {1, 1}, true)), "ioOk");
    const TRegisterRange& block = OnlyBlock(*Station(0).CoilArea);
    EXPECT_EQ(block.BlockValues(), (TArrayOfDouble{1, 1, 1}));

    bench.Port->SetStream(Framed({0x01, 0x10, 0x00, 0x07, 0x00, 0x02}));
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(1, 16, 7, 2), {7, 9}, true)), "ioOk");
    EXPECT_EQ(OnlyBlock(*Station(0).HoldingArea).ValueAt(0), 9);
}

// The exception clears the caller's values and counts a fault on the block, not a success.
TEST_F(StationMemory, ExceptionReplyRecordsAFaultOnTheReadBlock) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 3, 8);
    bench.Port->SetStream({0x01, 0x83, 0x02, 0xC0, 0xF1});
    TArrayOfDouble values{1};
    EXPECT_EQ(Name(bench.Driver->DeviceRead(ReadRec(1, 3, 8, 1), values, true)),
              "ioIllegalRegAddress");
    EXPECT_TRUE(values.empty());
    const TRegisterRange& block = OnlyBlock(*Station(0).HoldingArea);
    EXPECT_EQ(block.ReadFaults(), 1U);
    EXPECT_EQ(block.ReadSuccess(), 0U);
    EXPECT_EQ(Name(block.LastResult()), "ioIllegalRegAddress");
}

// An exception to a write gives ioPLCError and counts no fault on the block of read function 3.
TEST_F(StationMemory, ExceptionReplyToAWriteRecordsNothing) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 3, 8);
    bench.Port->SetStream(Framed({0x01, 0x86, 0x04}));
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(1, 6, 8, 1), {5}, true)), "ioPLCError");
    EXPECT_EQ(OnlyBlock(*Station(0).HoldingArea).ReadFaults(), 0U);
}

// A reply cut off after four bytes times out and counts a fault. A full reply whose first CRC byte
// differs from the accepted one gives ioCommError and counts nothing more.
TEST_F(StationMemory, ShortReplyRecordsATimeOutAndAWrongCrcRecordsNothing) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 3, 8);
    TArrayOfDouble values;
    bench.Port->SetStream({0x01, 0x03, 0x02, 0x04});
    EXPECT_EQ(Name(bench.Driver->DeviceRead(ReadRec(1, 3, 8, 1), values, true)), "ioTimeOut");
    EXPECT_EQ(OnlyBlock(*Station(0).HoldingArea).ReadFaults(), 1U);
    EXPECT_EQ(Name(OnlyBlock(*Station(0).HoldingArea).LastResult()), "ioTimeOut");

    bench.Port->SetStream({0x01, 0x03, 0x02, 0x04, 0xD2, 0x3B, 0xD9});
    EXPECT_EQ(Name(bench.Driver->DeviceRead(ReadRec(1, 3, 8, 1), values, true)), "ioCommError");
    EXPECT_EQ(OnlyBlock(*Station(0).HoldingArea).ReadFaults(), 1U);
}

// The coil write times out on its echo, counts a fault on the coil block, and leaves the cached
// value at 0.
TEST_F(StationMemory, FailedWriteRecordsAFaultOnTheWrittenArea) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 1, 3);
    bench.Port->SetStream({0x01, 0x05, 0x00, 0x03, 0xFF});
    EXPECT_EQ(Name(bench.Driver->DeviceWrite(WriteRec(1, 5, 3, 1), {1}, true)), "ioTimeOut");
    EXPECT_EQ(OnlyBlock(*Station(0).CoilArea).ReadFaults(), 1U);
    EXPECT_EQ(OnlyBlock(*Station(0).CoilArea).ValueAt(0), 0);
}

// The caller still gets 1234 for station 2, but no station is added and station 1's block counts
// nothing.
TEST_F(StationMemory, RepliesForUnknownStationsStoreNothing) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 3, 8);
    bench.Port->SetStream(Framed({0x02, 0x03, 0x02, 0x04, 0xD2}));
    TArrayOfDouble values;
    EXPECT_EQ(Name(bench.Driver->DeviceRead(ReadRec(2, 3, 8, 1), values, true)), "ioOk");
    EXPECT_EQ(values, TArrayOfDouble{1234});
    EXPECT_EQ(bench.Driver->Stations().size(), 1U);
    EXPECT_EQ(OnlyBlock(*Station(0).HoldingArea).ReadSuccess(), 0U);
}

// For a station never registered, the cache reports ioDriverError, empties the values, counts one
// fault, and stamps at least the time of the call.
TEST_F(StationMemory, CachedValuesOfAnUnknownStation) {
    TScanReadRec cached;
    cached.Values = {5, 5};
    const TDateTime before = Now();
    bench.Driver->FetchCachedValues(ReadRec(9, 3, 8, 2), cached);
    EXPECT_EQ(Name(cached.QueryResult), "ioDriverError");
    EXPECT_TRUE(cached.Values.empty());
    EXPECT_EQ(cached.ReadsOK, 0U);
    EXPECT_EQ(cached.ReadFaults, 1U);
    EXPECT_GE(cached.ValuesTimestamp, before);
}

// Addresses no block covers yield one zero per requested item. QueryResult and ValuesTimestamp
// stay as the caller set them. Read function 5 has no area, so it counts a fault while keeping the
// caller's ioBusy.
TEST_F(StationMemory, CachedValuesOutsideEveryBlockAreZeroAndKeepTheCallersResult) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 3, 8);
    TScanReadRec cached;
    cached.Values = {5};
    cached.QueryResult = ioOk;
    cached.ValuesTimestamp = 42;
    bench.Driver->FetchCachedValues(ReadRec(1, 3, 100, 2), cached);
    EXPECT_EQ(cached.Values, (TArrayOfDouble{0, 0}));
    EXPECT_EQ(Name(cached.QueryResult), "ioOk");
    EXPECT_EQ(cached.ValuesTimestamp, 42);
    EXPECT_EQ(cached.ReadsOK, 1U);
    EXPECT_EQ(cached.ReadFaults, 0U);

    cached.QueryResult = ioBusy;
    bench.Driver->FetchCachedValues(ReadRec(1, 5, 8, 1), cached);
    EXPECT_EQ(Name(cached.QueryResult), "ioBusy");
    EXPECT_EQ(cached.ReadFaults, 1U);
}

// After a stored read, the cache returns the block's value and counters, stamped with the block's
// LastUpdate.
TEST_F(StationMemory, CachedValuesAfterARead) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 3, 8);
    bench.Port->SetStream({0x01, 0x03, 0x02, 0x04, 0xD2, 0x3A, 0xD9});
    TArrayOfDouble values;
    bench.Driver->DeviceRead(ReadRec(1, 3, 8, 1), values, true);
    TScanReadRec cached;
    bench.Driver->FetchCachedValues(ReadRec(1, 3, 8, 1), cached);
    EXPECT_EQ(cached.Values, TArrayOfDouble{1234});
    EXPECT_EQ(Name(cached.QueryResult), "ioOk");
    EXPECT_EQ(cached.ReadsOK, 1U);
    EXPECT_EQ(cached.ReadFaults, 0U);
    EXPECT_EQ(cached.ValuesTimestamp, OnlyBlock(*Station(0).HoldingArea).LastUpdate());
}

class ScanStep : public StationMemory {
protected:
    // Runs one LockedScanStep and returns the needSleep it sets. Here 1 means nothing was sent and
    // 0 means a request went out.
    std::int32_t Step() {
        std::int32_t needSleep = 0;
        bench.Driver->LockedScanStep(nullptr, needSleep);
        return needSleep;
    }
};

TEST_F(ScanStep, WithoutBlocksSleeps) {
    EXPECT_EQ(Step(), 1);
    EXPECT_TRUE(bench.Port->Written().empty());
}

// With 3600000 as the fourth argument the block is not due. It is read only when
// ReadSomethingAlways is on, with one request for a single register at 8.
TEST_F(ScanStep, NothingDueSleepsUnlessSomethingIsAlwaysRead) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 3, 8, 3600000);
    bench.Driver->SetReadSomethingAlways(false);
    EXPECT_EQ(Step(), 1);
    EXPECT_TRUE(bench.Port->Written().empty());

    bench.Driver->SetReadSomethingAlways(true);
    bench.Port->SetStream({0x01, 0x03, 0x02, 0x04, 0xD2, 0x3A, 0xD9});
    EXPECT_EQ(Step(), 0);
    const std::vector<BYTES> request{{0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC8}};
    EXPECT_EQ(bench.Port->Written(), request);
    EXPECT_EQ(OnlyBlock(*Station(0).HoldingArea).ValueAt(0), 1234);
}

// The due station 2 block 40 to 42 is read before the idle station 1 block. One request asks for
// quantity 3 from 0x28 = 40, which includes the unused 41, and the reply fills all three places.
TEST_F(ScanStep, DueBlockGoesFirstAndReadsItsWholeSpan) {
    TOwned<TPLCTagNumber> idle = bench.Tag(1, 3, 8, 3600000);
    TOwned<TPLCTagNumber> a = bench.Tag(2, 4, 40, 0);
    TOwned<TPLCTagNumber> b = bench.Tag(2, 4, 42, 0);
    bench.Driver->SetReadSomethingAlways(false);
    bench.Port->SetStream(Framed({0x02, 0x04, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03}));
    EXPECT_EQ(Step(), 0);
    const std::vector<BYTES> request{Framed({0x02, 0x04, 0x00, 0x28, 0x00, 0x03})};
    EXPECT_EQ(bench.Port->Written(), request);
    EXPECT_EQ(OnlyBlock(*Station(1).InputRegisterArea).BlockValues(), (TArrayOfDouble{1, 0, 3}));
}

// With no stream the port answers nothing. The block stays due, so the second step sends again.
TEST_F(ScanStep, FailingBlockStaysDueAndIsReadAgain) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 2, 8, 0);
    bench.Driver->SetReadSomethingAlways(false);
    Step();
    Step();
    EXPECT_EQ(bench.Port->Written().size(), 2U);
    EXPECT_EQ(OnlyBlock(*Station(0).InputArea).ReadFaults(), 0U) << "silence is no reply";
}

// A hole of 1000 joins 0 and 500 into one 501-register block, beyond the 125 one request may read.
// The step sends nothing and marks the block ioIllegalRequest with one fault.
TEST_F(ScanStep, BlockTooLongForOneRequestIsRefusedAndMarked) {
    bench.Driver->SetRegisterMaxHole(1000);
    TOwned<TPLCTagNumber> first = bench.Tag(1, 3, 0, 0);
    TOwned<TPLCTagNumber> last = bench.Tag(1, 3, 500, 0);
    Step();
    EXPECT_TRUE(bench.Port->Written().empty());
    const TRegisterRange& block = OnlyBlock(*Station(0).HoldingArea);
    EXPECT_EQ(block.Size(), 501);
    EXPECT_EQ(block.ReadFaults(), 1U);
    EXPECT_EQ(Name(block.LastResult()), "ioIllegalRequest");
}

// The exception from the port leaves the step. The driver must still serve a later Read through
// its callback and return the stored value through LockedFetchValues.
TEST_F(ScanStep, PortFailingDuringAScanReadLeavesTheDriverUsable) {
    TOwned<TPLCTagNumber> tag = bench.Tag(1, 3, 8, 0);
    bench.Port->ThrowInRead = true;
    EXPECT_THROW(Step(), std::runtime_error);
    bench.Port->SetStream({0x01, 0x03, 0x02, 0x04, 0xD2, 0x3A, 0xD9});
    TResultRecorder recorder;
    TTagRec rec = ReadRec(1, 3, 8, 1);
    rec.CallBack = recorder.CallBack();
    bench.Driver->Read(rec);
    EXPECT_EQ(Name(recorder.Result), "ioOk");
    TScanReadRec cached;
    bench.Driver->LockedFetchValues(rec, cached);
    EXPECT_EQ(cached.Values, TArrayOfDouble{1234});
}

// Builds a candidate from its last update, its scan time in milliseconds and whether it is due.
TReqItem Item(TDateTime lastUpdate, std::uint32_t scanTime, bool due) {
    TReqItem item;
    item.LastUpdate = lastUpdate;
    item.ScanTime = scanTime;
    item.NeedUpdate = due;
    return item;
}

// Due items come first. Among due items, the larger ratio of elapsed time to scan time wins: 1000
// ms over 100 is 10, over 500 is 2. A scan time of 0 sorts after ratio 2. 2000 / 1000 and 1000 /
// 500 compare equal.
TEST(ScanCandidates, DueFirstThenTheMostOverdue) {
    const TDateTime now = EncodeDateTime(2024, 5, 1, 12, 0, 0, 0);
    const TDateTime secondAgo = now - 1000 / MSecsPerDay;
    const TReqItem due = Item(secondAgo, 2000, true);
    const TReqItem notDue = Item(secondAgo, 100, false);
    EXPECT_LT(CompareReqItems(due, notDue, now), 0);
    EXPECT_GT(CompareReqItems(notDue, due, now), 0);

    const TReqItem ratio10 = Item(secondAgo, 100, true);
    const TReqItem ratio2 = Item(secondAgo, 500, true);
    const TReqItem ratio0 = Item(secondAgo, 0, true);
    EXPECT_LT(CompareReqItems(ratio10, ratio2, now), 0);
    EXPECT_GT(CompareReqItems(ratio0, ratio2, now), 0);
    EXPECT_EQ(CompareReqItems(ratio2, Item(now - 2000 / MSecsPerDay, 1000, true), now), 0);

    // FirstCandidate keeps the first of equal items, so station 7 is chosen over the later copy.
    // An empty list gives nothing.
    TReqItem firstOfEquals = ratio2;
    firstOfEquals.Station = 7;
    const auto chosen = FirstCandidate({ratio0, firstOfEquals, ratio2, notDue}, now);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Station, 7);
    EXPECT_FALSE(FirstCandidate({}, now).has_value());
}

struct TItemBitsCase {
    std::uint32_t Function;
    std::uint8_t Bits;
    TTagType Type;
};

class ItemBits : public StationMemory, public ::testing::WithParamInterface<TItemBitsCase> {};

// Only the function of the direction asked counts; the other is set to 3. Bit functions give 1 and
// set pttDouble to pttDefault. Register functions give 16 and pttWord. Functions 7 and 0 give 16
// and leave pttDouble.
TEST_P(ItemBits, FollowTheFunctionOfTheDirection) {
    TOwned<TPLCTagNumber> tag = Create<TPLCTagNumber>(nullptr);
    tag->SetMemReadFunction(GetParam().Function);
    tag->SetMemWriteFunction(3);
    TTagType type = pttDouble;
    EXPECT_EQ(bench.Driver->ProtocolItemBits(tag.get(), false, type), GetParam().Bits);
    EXPECT_EQ(type, GetParam().Type);

    tag->SetMemReadFunction(3);
    tag->SetMemWriteFunction(GetParam().Function);
    type = pttDouble;
    EXPECT_EQ(bench.Driver->ProtocolItemBits(tag.get(), true, type), GetParam().Bits);
    EXPECT_EQ(type, GetParam().Type);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, ItemBits,
    ::testing::Values(TItemBitsCase{1, 1, pttDefault}, TItemBitsCase{2, 1, pttDefault},
                      TItemBitsCase{5, 1, pttDefault}, TItemBitsCase{15, 1, pttDefault},
                      TItemBitsCase{3, 16, pttWord}, TItemBitsCase{4, 16, pttWord},
                      TItemBitsCase{6, 16, pttWord}, TItemBitsCase{16, 16, pttWord},
                      TItemBitsCase{7, 16, pttDouble}, TItemBitsCase{0, 16, pttDouble}));

// A tag of another class gets 16 bits and keeps the type it was given.
TEST_F(StationMemory, ItemBitsOfAnotherTagClass) {
    TForeignTag tag;
    TTagType type = pttFloat;
    EXPECT_EQ(bench.Driver->ProtocolItemBits(&tag, false, type), 16);
    EXPECT_EQ(type, pttFloat);
}

// The tool stays registered for the rest of the process, so what it touches must too.
TModBusDriver* builtFor = nullptr;

// Records which driver the builder was run for, so the test can check that the running driver
// itself was passed.
void RecordBuild(TModBusDriver& target) {
    builtFor = &target;
}

// The family reports a builder even before one is registered, yet running it then throws. After
// registration it runs with the driver. A second registration throws. Registration lasts for the
// whole process, so the first check holds only while no earlier test has registered a tool.
TEST(ModBusTagBuilder, RegisteredOnceForTheWholeFamily) {
    TOwned<TTestRTUDriver> driver = QuietDriver();
    EXPECT_TRUE(driver->TagBuilderAvailable());
    try {
        driver->RunTagBuilder();
        ADD_FAILURE() << "no tool is registered yet";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "This protocol driver do not have a Tag Builder tool defined.");
    }

    RegisterModBusTagBuilder(RecordBuild);
    driver->RunTagBuilder();
    EXPECT_EQ(builtFor, driver.get());
    try {
        RegisterModBusTagBuilder([](TModBusDriver&) {});
        ADD_FAILURE() << "a second tool was accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "A Tag Builder editor for Modbus RTU/TCP protocol family was already "
                     "assigned.");
    }
}

} // namespace
} // namespace korvinta
