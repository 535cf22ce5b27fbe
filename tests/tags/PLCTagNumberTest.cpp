/*
 * Exercises the numeric PLC tag through a scripted test driver. Reads decode raw protocol items
 * into a typed value, writes encode that value back, and command results update counters,
 * statuses, events and timestamps. The TagNumber fixture rebuilds a driver and a tag for each
 * table row with Bind. Tests then drive them synchronously with Read, Write and SetValue and
 * inspect what the driver recorded through ReadRecs and Writes. TEventLog instances bound to the
 * tag's events count notifications, and TDoubling scales by two so user and device units differ.
 * Limits, text formatting and the global bit mapper editor registration are checked as well.
 */
#include "tags/PLCTagNumber.h"

#include "platform/Exception.h"
#include "tags/ScaleProcessor.h"

#include "EventLog.h"
#include "TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace korvinta {
namespace {

// Runs f and returns the message of the std::exception it throws, or the fixed text "(nothing
// raised)" when f returns normally, so tests can compare exact error wording. Exceptions not
// derived from std::exception propagate.
template <class F> std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// The tag as the polling thread uses it: AutoRead and AutoWrite off, station and functions set,
// synchronous Read and Write through a driver.
class TagNumber : public ::testing::Test {
protected:
    // Creates a fresh driver whose items are itemBits wide and a fresh tag wired to it, replacing
    // the fixture's previous pair so each table row starts with empty driver records and zeroed
    // counters. Station 1 and functions 3 and 6 are the values the record and write checks below
    // expect.
    void Bind(std::uint8_t itemBits) {
        driver = Create<TTestDriver>(nullptr, itemBits);
        tag = Create<TPLCTagNumber>(nullptr);
        tag->SetAutoRead(false);
        tag->SetAutoWrite(false);
        tag->SetPLCStation(1);
        tag->SetMemReadFunction(3);
        tag->SetMemWriteFunction(6);
        tag->SetRefreshTime(1000);
        tag->SetProtocolDriver(driver.get());
    }
    void SetUp() override { Bind(16); }

    // Reads the scripted items as `type`.
    double ReadAs(TTagType type, TArrayOfDouble items, bool swapWords = false) {
        tag->SetTagType(type);
        tag->SetSwapWords(swapWords);
        // Queues one successful read answer holding these raw items, which the following
        // synchronous Read consumes and decodes with the type and swap just set.
        driver->ScriptRead(ioOk, std::move(items));
        tag->Read();
        return tag->Value();
    }

    // Returns the values of the most recent write the driver recorded, or an empty array when none
    // was made, so a comparison fails cleanly instead of indexing an empty list.
    TArrayOfDouble LastWrite() const {
        const auto writes = driver->Writes();
        return writes.empty() ? TArrayOfDouble{} : writes.back().Values;
    }

    TOwned<TTestDriver> driver;
    TOwned<TPLCTagNumber> tag;
};

// One decode row: raw items read as type with optional word swap, the value expected, and the
// number of protocol items the read record should request.
struct ReadCase {
    const char* name;
    TTagType type;
    bool swapWords;
    TArrayOfDouble items;
    double value;
    std::int32_t recordSize;
};

TEST_F(TagNumber, ReadsRegistersByTagType) {
    // 0xFFFE is -2 as SmallInt, 65534 as Word and 0xFE = 254 as Byte. LongInt {1, 2} puts the
    // first item in the low word, giving 0x00020001 = 131073, and swapping words gives 0x00010002
    // = 65538. Float {0, 0x3F80} forms 0x3F800000, and Double places 0x3FF0 in the top word; both
    // decode to 1.0.
    const ReadCase cases[] = {
        {"SmallInt", pttSmallInt, false, {0xFFFE}, -2, 1},
        {"Word", pttWord, false, {0xFFFE}, 65534, 1},
        {"Default", pttDefault, false, {0xFFFE}, 65534, 1},
        {"Byte takes the low byte", pttByte, false, {0xFFFE}, 254, 1},
        {"LongInt", pttLongInt, false, {0x0001, 0x0002}, 131073, 2},
        {"LongInt SwapWords", pttLongInt, true, {0x0001, 0x0002}, 65538, 2},
        {"Float", pttFloat, false, {0x0000, 0x3F80}, 1.0, 2},
        {"Float SwapWords", pttFloat, true, {0x3F80, 0x0000}, 1.0, 2},
        {"Double", pttDouble, false, {0, 0, 0, 0x3FF0}, 1.0, 4},
        {"Double SwapWords", pttDouble, true, {0, 0, 0x3FF0, 0}, 1.0, 4},
    };
    // Each row rebinds, so the single read record and the one good read belong to that row alone;
    // OffSet is 0 because the read starts at the tag's first item.
    for (const ReadCase& c : cases) {
        Bind(16);
        tag->SetMemAddress(8);
        EXPECT_EQ(ReadAs(c.type, c.items, c.swapWords), c.value) << c.name;
        EXPECT_EQ(tag->LastSyncReadStatus(), ioOk) << c.name;
        EXPECT_EQ(tag->CommReadsOK(), 1u) << c.name;
        ASSERT_EQ(driver->ReadRecs().size(), 1u) << c.name;
        const TTagRec rec = driver->ReadRecs()[0];
        EXPECT_EQ(rec.Size, c.recordSize) << c.name;
        EXPECT_EQ(rec.Address, 8) << c.name;
        EXPECT_EQ(rec.Station, 1) << c.name;
        EXPECT_EQ(rec.ReadFunction, 3) << c.name;
        EXPECT_EQ(rec.OffSet, 0) << c.name;
    }
}

TEST_F(TagNumber, ReadsEightBitsAsAByte) {
    Bind(1);
    // With one-bit items a Byte spans eight items read least significant bit first: bits 0, 2, 5
    // and 7 set give 1 + 4 + 32 + 128 = 0xA5. Writing 0x0F sends the same order back, four ones
    // then four zeros, and the value follows what was sent.
    EXPECT_EQ(ReadAs(pttByte, {1, 0, 1, 0, 0, 1, 0, 1}), 0xA5);
    EXPECT_EQ(driver->ReadRecs().back().Size, 8);
    tag->Write({0x0F}, 1, 0);
    EXPECT_EQ(LastWrite(), (TArrayOfDouble{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(tag->Value(), 0x0F);
}

// One encode row. The tag first reads before, so types narrower than an item can keep the item's
// other bits; then value is set and written.
struct WriteCase {
    const char* name;
    TTagType type;
    bool swapWords;
    TArrayOfDouble before; // the items last read
    double value;
    TArrayOfDouble sent;
    double valueAfter; // decoded back from what was written
};

TEST_F(TagNumber, WritesTagValuesAsRegisters) {
    // Byte 300 keeps only 300 & 0xFF = 0x2C and merges it with the high byte 0x12 of the last read
    // 0x1234, sending 0x122C. SmallInt truncates toward zero and wraps, so -2.9 sends 0xFFFE and
    // 70000 sends 70000 - 65536 = 4464. Word and Default pass the double through unchanged, and
    // LongInt 131073 splits into low word 1 and high word 2.
    const WriteCase cases[] = {
        {"Byte keeps the high byte", pttByte, false, {0x1234}, 300, {0x122C}, 0x2C},
        {"SmallInt truncates", pttSmallInt, false, {0}, 2.9, {2}, 2},
        {"SmallInt negative", pttSmallInt, false, {0}, -2.9, {0xFFFE}, -2},
        {"SmallInt out of range comes back stored", pttSmallInt, false, {0}, 70000, {4464}, 4464},
        {"Word is not converted", pttWord, false, {0}, 70000, {70000}, 70000},
        {"Default is not converted", pttDefault, false, {0}, 1.5, {1.5}, 1.5},
        {"LongInt", pttLongInt, false, {0, 0}, 131073, {1, 2}, 131073},
        {"LongInt SwapWords", pttLongInt, true, {0, 0}, 131073, {2, 1}, 131073},
        {"Float", pttFloat, false, {0, 0}, 1.0, {0, 0x3F80}, 1.0},
        {"Float SwapWords", pttFloat, true, {0, 0}, 1.0, {0x3F80, 0}, 1.0},
        {"Double", pttDouble, false, {0, 0, 0, 0}, 1.0, {0, 0, 0, 0x3FF0}, 1.0},
    };
    // Each row checks that SetValue alone sends nothing with auto write off. The explicit Write
    // then sends one synchronous record with write function 6, after which Value decodes what was
    // sent.
    for (const WriteCase& c : cases) {
        Bind(16);
        ReadAs(c.type, c.before, c.swapWords);
        tag->SetValue(c.value); // AutoWrite off: taken locally
        EXPECT_TRUE(driver->Writes().empty()) << c.name;
        tag->Write();
        ASSERT_EQ(driver->Writes().size(), 1u) << c.name;
        EXPECT_EQ(LastWrite(), c.sent) << c.name;
        EXPECT_TRUE(driver->Writes()[0].Sync) << c.name;
        EXPECT_EQ(driver->Writes()[0].Rec.WriteFunction, 6) << c.name;
        EXPECT_EQ(tag->Value(), c.valueAfter) << c.name;
        EXPECT_EQ(tag->LastSyncWriteStatus(), ioOk) << c.name;
        EXPECT_EQ(tag->CommWritesOk(), 1u) << c.name;
    }
}

TEST_F(TagNumber, LongIntOutOfRangeRaisesBeforeAnythingIsSent) {
    tag->SetTagType(pttLongInt);
    // 2147483648 and -2147483649 lie one step outside the signed 32-bit range. All three write
    // paths must raise std::out_of_range before reaching the driver, leaving the value, the error
    // counter and the sync write status untouched.
    for (double value : {2147483648.0, -2147483649.0}) {
        EXPECT_THROW(tag->Write({value}, 1, 0), std::out_of_range);
        EXPECT_THROW(tag->ScanWrite({value}, 1, 0), std::out_of_range);
        EXPECT_THROW(tag->SetValue(value), std::out_of_range);
    }
    EXPECT_TRUE(driver->Writes().empty());
    EXPECT_EQ(tag->Value(), 0);
    EXPECT_EQ(tag->CommWriteErrors(), 0u);
    EXPECT_EQ(tag->LastSyncWriteStatus(), ioNone);
}

// After one read of 0x12FE, changing type and byte swap re-decodes the stored raw item: Byte gives
// the low byte 0xFE, and SmallInt with bytes swapped gives 0xFE12 as a signed 16-bit value. The
// driver still shows one read and no writes.
TEST_F(TagNumber, TypeAndSwapChangesReDecodeWithoutTraffic) {
    ReadAs(pttWord, {0x12FE});
    EXPECT_EQ(tag->Value(), 0x12FE);
    tag->SetTagType(pttByte);
    EXPECT_EQ(tag->Value(), 0xFE);
    tag->SetTagType(pttSmallInt);
    tag->SetSwapBytes(true);
    EXPECT_EQ(tag->Value(), static_cast<std::int16_t>(0xFE12));
    EXPECT_EQ(driver->ReadRecs().size(), 1u);
    EXPECT_TRUE(driver->Writes().empty());
    EXPECT_EQ(tag->CommReadsOK(), 1u);
}

// Expected outcome of feeding one result straight to TagCommandCallBack: which of the four
// counters move, and what value results.
struct ResultCase {
    const char* name;
    TTagCommand command;
    TProtocolIOResult result;
    TArrayOfDouble values;
    std::uint32_t readsOK, readErrors, writesOk, writeErrors;
    double value;
};

TEST_F(TagNumber, ResultsUpdateCountersStatusesAndValue) {
    // ioNullDriver moves no counter yet still stores the values. A fault, or an ioOk with no
    // values, counts as an error and leaves the value at 0. Internal updates never count.
    const ResultCase cases[] = {
        {"read ok", tcRead, ioOk, {5}, 1, 0, 0, 0, 5},
        {"read without driver", tcRead, ioNullDriver, {5}, 0, 0, 0, 0, 5},
        {"read timeout", tcRead, ioTimeOut, {5}, 0, 1, 0, 0, 0},
        {"read ok without values", tcRead, ioOk, {}, 0, 1, 0, 0, 0},
        {"scan read ok", tcScanRead, ioOk, {5}, 1, 0, 0, 0, 5},
        {"scan read fault", tcScanRead, ioCommError, {5}, 0, 1, 0, 0, 0},
        {"write ok", tcWrite, ioOk, {5}, 0, 0, 1, 0, 5},
        {"write without driver", tcWrite, ioNullDriver, {5}, 0, 0, 0, 0, 5},
        {"write refused", tcWrite, ioReadOnlyProtocol, {5}, 0, 0, 0, 1, 0},
        {"write ok without values", tcWrite, ioOk, {}, 0, 0, 0, 1, 0},
        {"scan write ok", tcScanWrite, ioOk, {5}, 0, 0, 1, 0, 5},
        {"scan write fault", tcScanWrite, ioIllegalValue, {5}, 0, 0, 0, 1, 0},
        {"internal update", tcInternalUpdate, ioOk, {5}, 0, 0, 0, 0, 5},
        {"internal update fault", tcInternalUpdate, ioTimeOut, {5}, 0, 0, 0, 0, 0},
    };
    for (const ResultCase& c : cases) {
        Bind(16);
        tag->TagCommandCallBack(c.values, Now(), c.command, c.result, 0);
        EXPECT_EQ(tag->CommReadsOK(), c.readsOK) << c.name;
        EXPECT_EQ(tag->CommReadErrors(), c.readErrors) << c.name;
        EXPECT_EQ(tag->CommWritesOk(), c.writesOk) << c.name;
        EXPECT_EQ(tag->CommWriteErrors(), c.writeErrors) << c.name;
        EXPECT_EQ(tag->Value(), c.value) << c.name;
        // Only the status slot that matches the command records the result and the other three
        // stay ioNone, so tcInternalUpdate leaves all four at ioNone.
        auto expected = [&](TTagCommand command) {
            return c.command == command ? c.result : ioNone;
        };
        EXPECT_EQ(tag->LastSyncReadStatus(), expected(tcRead)) << c.name;
        EXPECT_EQ(tag->LastSyncWriteStatus(), expected(tcWrite)) << c.name;
        EXPECT_EQ(tag->LastASyncReadStatus(), expected(tcScanRead)) << c.name;
        EXPECT_EQ(tag->LastASyncWriteStatus(), expected(tcScanWrite)) << c.name;
    }
}

TEST_F(TagNumber, OnlyReadsMoveTheValueTimestamp) {
    const TDateTime stamp = EncodeDateTime(2024, 1, 2, 3, 4, 5, 6);
    // A successful write and a failed read both leave ValueTimestamp at the construction time;
    // only the good read adopts the given stamp.
    tag->TagCommandCallBack({5}, stamp, tcWrite, ioOk, 0);
    EXPECT_NE(tag->ValueTimestamp(), stamp);
    tag->TagCommandCallBack({6}, stamp, tcRead, ioTimeOut, 0);
    EXPECT_NE(tag->ValueTimestamp(), stamp);
    tag->TagCommandCallBack({6}, stamp, tcRead, ioOk, 0);
    EXPECT_EQ(tag->ValueTimestamp(), stamp);
}

TEST_F(TagNumber, ModifiedUntilTheDeviceConfirms) {
    tag->SetSyncWrites(true);
    driver->SetWriteResult(ioCommError);
    // With sync writes on, a failed write leaves the value at 0 and Modified set, and a timed-out
    // read does not clear it. A good read clears Modified even though it returns 4 rather than 3,
    // and a later successful write leaves it clear.
    tag->SetValue(3);
    EXPECT_TRUE(tag->Modified());
    EXPECT_EQ(tag->Value(), 0); // not taken: the write failed
    driver->ScriptRead(ioTimeOut, {});
    tag->Read();
    EXPECT_TRUE(tag->Modified());
    driver->ScriptRead(ioOk, {4});
    tag->Read();
    EXPECT_FALSE(tag->Modified());
    driver->SetWriteResult(ioOk);
    tag->SetValue(3);
    EXPECT_FALSE(tag->Modified());
    EXPECT_EQ(tag->Value(), 3);
}

TEST_F(TagNumber, SyncWritesWriteThroughTheDriverAtOnce) {
    tag->SetSyncWrites(true);
    // With sync writes on, SetValue sends one synchronous record at once and counts it as a good
    // write.
    tag->SetValue(7);
    ASSERT_EQ(driver->Writes().size(), 1u);
    EXPECT_TRUE(driver->Writes()[0].Sync);
    EXPECT_EQ(LastWrite(), TArrayOfDouble{7});
    EXPECT_EQ(tag->CommWritesOk(), 1u);
    EXPECT_EQ(tag->LastSyncWriteStatus(), ioOk);
}

TEST_F(TagNumber, AutoWriteOffTakesTheValueLocallyWithoutCounting) {
    TEventLog subscriber("sub"), event("event");
    tag->SubscribeWriteOK(TNotifyEvent::Bind<&TEventLog::WriteOK>(&subscriber));
    tag->SetOnCommWriteOK(TNotifyEvent::Bind<&TEventLog::WriteOK>(&event));
    // With auto write off, SetValue takes 5 locally: it sends nothing and leaves CommWritesOk at 0
    // and Modified clear. It still sets the async write status to ioOk and fires both the
    // subscribed and the assigned WriteOK handler once. A later Write sends the stored value and
    // counts it.
    tag->SetValue(5);
    EXPECT_TRUE(driver->Writes().empty());
    EXPECT_EQ(tag->Value(), 5);
    EXPECT_EQ(tag->CommWritesOk(), 0u);
    EXPECT_FALSE(tag->Modified());
    EXPECT_EQ(tag->LastASyncWriteStatus(), ioOk);
    EXPECT_EQ(subscriber.Count("WriteOK"), 1);
    EXPECT_EQ(event.Count("WriteOK"), 1);
    tag->Write();
    EXPECT_EQ(LastWrite(), TArrayOfDouble{5});
    EXPECT_EQ(tag->CommWritesOk(), 1u);
    EXPECT_EQ(tag->LastSyncWriteStatus(), ioOk);
}

TEST_F(TagNumber, FirstResultAlwaysCountsAsAChange) {
    TEventLog log;
    tag->SetOnValueChange(TNotifyEvent::Bind<&TEventLog::Change>(&log));
    // The first read fires OnValueChange even though 0 equals the initial value; an identical
    // second read does not, and a different third one does.
    driver->ScriptRead(ioOk, {0}); // equal to the initial value
    tag->Read();
    EXPECT_EQ(log.Count("Change"), 1);
    driver->ScriptRead(ioOk, {0});
    tag->Read();
    EXPECT_EQ(log.Count("Change"), 1);
    driver->ScriptRead(ioOk, {5});
    tag->Read();
    EXPECT_EQ(log.Count("Change"), 2);
}

TEST_F(TagNumber, FailedFirstReadStillCountsAsAChange) {
    TEventLog log;
    tag->SetOnValueChange(TNotifyEvent::Bind<&TEventLog::Change>(&log));
    // Even a failed first read fires the change event once; a second failure does not.
    driver->ScriptRead(ioTimeOut, {});
    tag->Read();
    EXPECT_EQ(log.Count("Change"), 1);
    driver->ScriptRead(ioTimeOut, {});
    tag->Read();
    EXPECT_EQ(log.Count("Change"), 1);
}

TEST_F(TagNumber, OnlyAReadEndsTheFirstChange) {
    TEventLog log;
    tag->SetOnValueChange(TNotifyEvent::Bind<&TEventLog::Change>(&log));
    // Local writes before any read each fire the change event, even with an unchanged value. The
    // first read, also unchanged, fires once more and ends that phase, after which an equal
    // SetValue fires nothing.
    tag->SetValue(0); // local write of the same value
    tag->SetValue(0);
    EXPECT_EQ(log.Count("Change"), 2);
    driver->ScriptRead(ioOk, {0});
    tag->Read();
    EXPECT_EQ(log.Count("Change"), 3);
    tag->SetValue(0);
    EXPECT_EQ(log.Count("Change"), 3);
}

TEST_F(TagNumber, NaNAlwaysDiffers) {
    TEventLog log;
    tag->SetOnValueChange(TNotifyEvent::Bind<&TEventLog::Change>(&log));
    for (int i = 0; i < 3; ++i) {
        // Raw items {0, 0x7FC0} decode to NaN, as the isnan check confirms. Because NaN never
        // compares equal, each repeated read counts as a change, and after Clear one more read
        // adds exactly one.
        ReadAs(pttFloat, {0, 0x7FC0});
    }
    EXPECT_TRUE(std::isnan(tag->Value()));
    EXPECT_GE(log.Count("Change"), 3);
    log.Clear();
    ReadAs(pttFloat, {0, 0x7FC0});
    EXPECT_EQ(log.Count("Change"), 1);
}

TEST_F(TagNumber, UpdateFollowsGoodReadsWithANewTimestamp) {
    TEventLog log;
    tag->SetOnUpdate(TNotifyEvent::Bind<&TEventLog::Update>(&log));
    const TDateTime stamp = EncodeDateTime(2024, 1, 2, 3, 4, 5, 6);
    // Only the first read counts. The scan read with the same stamp, the failed read, the write
    // and the internal update fire no OnUpdate; a good scan read with a later stamp fires the
    // second.
    tag->TagCommandCallBack({1}, stamp, tcRead, ioOk, 0);
    tag->TagCommandCallBack({2}, stamp, tcScanRead, ioOk, 0); // same stamp
    tag->TagCommandCallBack({3}, stamp + 1, tcRead, ioTimeOut, 0);
    tag->TagCommandCallBack({4}, stamp + 1, tcWrite, ioOk, 0);
    tag->TagCommandCallBack({5}, stamp + 1, tcInternalUpdate, ioOk, 0);
    EXPECT_EQ(log.Count("Update"), 1);
    tag->TagCommandCallBack({6}, stamp + 2, tcScanRead, ioOk, 0);
    EXPECT_EQ(log.Count("Update"), 2);
}

TEST_F(TagNumber, ResultsAreIgnoredWhileTheTagIsDestroyed) {
    // After Destroying, a good read result changes no value, counter or status.
    tag->Destroying();
    tag->TagCommandCallBack({5}, Now(), tcRead, ioOk, 0);
    EXPECT_EQ(tag->Value(), 0);
    EXPECT_EQ(tag->CommReadsOK(), 0u);
    EXPECT_EQ(tag->LastSyncReadStatus(), ioNone);
}

TEST(TagNumberWithoutDriver, TakesWritesLocallyAndReadsNothing) {
    auto tag = Create<TPLCTagNumber>(nullptr);
    // Without a driver, Read leaves the read status at ioNone, while writes record ioNullDriver
    // and still take the value locally. SetValue leaves Modified set, and no counter moves.
    tag->Read();
    EXPECT_EQ(tag->LastSyncReadStatus(), ioNone);
    tag->Write({5}, 1, 0);
    EXPECT_EQ(tag->Value(), 5);
    EXPECT_EQ(tag->LastSyncWriteStatus(), ioNullDriver);
    tag->ScanWrite({6}, 1, 0);
    EXPECT_EQ(tag->Value(), 6);
    EXPECT_EQ(tag->LastASyncWriteStatus(), ioNullDriver);
    tag->SetValue(7);
    EXPECT_EQ(tag->Value(), 7);
    EXPECT_TRUE(tag->Modified()); // no device confirmed it
    EXPECT_EQ(tag->CommWritesOk() + tag->CommWriteErrors() + tag->CommReadsOK() +
                  tag->CommReadErrors(),
              0u);
}

TEST(TagNumberWithoutDriver, TypedValuesAreKeptAsTheirType) {
    auto tag = Create<TPLCTagNumber>(nullptr);
    tag->SetTagType(pttLongInt);
    tag->Write({-123456}, 1, 0);
    EXPECT_EQ(tag->Value(), -123456);
    tag->SetTagType(pttSmallInt);
    // Writes are stored in the tag type: LongInt keeps -123456, SmallInt wraps 70000 to 4464, and
    // Double keeps 0.1 exactly.
    tag->Write({70000}, 1, 0);
    EXPECT_EQ(tag->Value(), 4464);
    tag->SetTagType(pttDouble);
    tag->Write({0.1}, 1, 0);
    EXPECT_EQ(tag->Value(), 0.1);
}

TEST_F(TagNumber, LimitsRejectValuesOutsideWithAWriteFailure) {
    TEventLog subscriber("sub"), event("event");
    tag->SubscribeWriteFault(TNotifyEvent::Bind<&TEventLog::WriteFault>(&subscriber));
    tag->SetOnCommWriteError(TNotifyEvent::Bind<&TEventLog::WriteFault>(&event));
    tag->SetSyncWrites(true);
    tag->SetMaxValue(100);
    tag->SetMinValue(-5);
    tag->SetEnableMaxValue(true);
    tag->SetEnableMinValue(true);
    // Limits are inclusive, so 100 and -5 are accepted and sent. 100.5, -5.5 and 1000 raise with
    // the text "Out of bounds!", send nothing and keep -5. Each of them fires both WriteFault
    // handlers, three times in all, without touching the write error counter.
    tag->SetValue(100);
    EXPECT_EQ(tag->Value(), 100);
    tag->SetValue(-5);
    EXPECT_EQ(tag->Value(), -5);
    EXPECT_EQ(driver->Writes().size(), 2u);
    EXPECT_EQ(MessageOf([&] { tag->SetValue(100.5); }), "Out of bounds!");
    EXPECT_EQ(MessageOf([&] { tag->SetValue(-5.5); }), "Out of bounds!");
    EXPECT_THROW(tag->SetValue(1000), Exception);
    EXPECT_EQ(tag->Value(), -5);
    EXPECT_EQ(driver->Writes().size(), 2u);
    EXPECT_EQ(subscriber.Count("WriteFault"), 3);
    EXPECT_EQ(event.Count("WriteFault"), 3);
    EXPECT_EQ(tag->CommWriteErrors(), 0u); // notified, not counted
    tag->SetValue(std::nan(""));           // a NaN passes both checks
    EXPECT_TRUE(std::isnan(tag->Value()));
    // With the maximum check switched off, 1000 passes.
    tag->SetEnableMaxValue(false);
    tag->SetValue(1000);
    EXPECT_EQ(tag->Value(), 1000);
}

TEST_F(TagNumber, LimitsMustStayOnTheirSide) {
    // Both limits start at 0, so either setter is refused until the other moves away. The minimum
    // must stay strictly below the maximum, and a refused setter keeps the old value, as MinValue
    // 0 and MaxValue 10 show.
    EXPECT_EQ(MessageOf([&] { tag->SetMinValue(0); }),
              "The minimum value must be less than maximum!");
    EXPECT_EQ(MessageOf([&] { tag->SetMaxValue(0); }),
              "The maximum value must be greater than minimum!");
    tag->SetMaxValue(10);
    EXPECT_EQ(MessageOf([&] { tag->SetMinValue(10); }),
              "The minimum value must be less than maximum!");
    EXPECT_EQ(tag->MinValue(), 0);
    tag->SetMinValue(9.5);
    EXPECT_EQ(MessageOf([&] { tag->SetMaxValue(9.5); }),
              "The maximum value must be greater than minimum!");
    EXPECT_EQ(tag->MaxValue(), 10);
    // A stream may set them in any order.
    tag->BeginLoading();
    tag->SetMinValue(50);
    // After Loaded, the minimum of 50 stays above the maximum of 10, since it was set without the
    // cross check while loading.
    tag->Loaded();
    EXPECT_EQ(tag->MinValue(), 50);
}

// Device units are half the user's.
class TDoubling : public TScaleProcessor {
public:
    using TScaleProcessor::TScaleProcessor;
    // Raw 21 read from the device becomes 42 for the user, and OutputToInput halves a user value
    // before it is sent.
    double InputToOutput(const TObject*, double input) const override { return input * 2; }
    double OutputToInput(const TObject*, double output) const override { return output / 2; }
};

TEST_F(TagNumber, ScaleProcessorConvertsBothWays) {
    auto scale = Create<TDoubling>(nullptr);
    tag->SetScaleProcessor(scale.get());
    driver->ScriptRead(ioOk, {21});
    tag->Read();
    EXPECT_EQ(tag->Value(), 42);
    tag->SetSyncWrites(true);
    tag->SetValue(10);
    EXPECT_EQ(LastWrite(), TArrayOfDouble{5});
    // Limits are in user units, before scaling back.
    tag->SetMaxValue(15);
    tag->SetEnableMaxValue(true);
    // 16 exceeds the maximum of 15 before halving, so it raises even though 8 in device units
    // would fit; 14 passes and sends 7.
    EXPECT_THROW(tag->SetValue(16), Exception);
    tag->SetValue(14);
    EXPECT_EQ(LastWrite(), TArrayOfDouble{7});
}

TEST_F(TagNumber, DestroyedScaleProcessorIsForgotten) {
    auto scale = Create<TDoubling>(nullptr);
    tag->SetScaleProcessor(scale.get());
    // Destroying the processor clears the tag's pointer, so the next SetValue stores 3 unscaled.
    scale.reset();
    EXPECT_EQ(tag->ScaleProcessor(), nullptr);
    tag->SetValue(3);
    EXPECT_EQ(tag->Value(), 3);
}

TEST_F(TagNumber, ReplacedScaleProcessorIsNoLongerWatched) {
    auto first = Create<TDoubling>(nullptr);
    auto second = Create<TDoubling>(nullptr);
    tag->SetScaleProcessor(first.get());
    tag->SetScaleProcessor(second.get());
    // Destroying the first, already replaced, processor must not clear the pointer to the second.
    first.reset();
    EXPECT_EQ(tag->ScaleProcessor(), second.get());
    tag->SetValue(8);
    EXPECT_EQ(tag->Value(), 8); // 4 in device units, doubled back
}

TEST_F(TagNumber, FormatValueText) {
    // 3723004 read with the default type appears as the plain number with an empty pattern and
    // with grouping under a numeric pattern. Under a time pattern it reads as milliseconds:
    // 3723004 ms = 1 h 2 min 3 s 4 ms, giving 01:02:03.004.
    driver->ScriptRead(ioOk, {3723004});
    tag->Read();
    EXPECT_EQ(tag->FormatValueText("[", "]", ""), "[3723004]");
    EXPECT_EQ(tag->FormatValueText("", " ms", "#,##0.0"), "3,723,004.0 ms");
    EXPECT_EQ(tag->FormatValueText("t=", "", "hh:nn:ss.zzz"), "t=01:02:03.004");
    tag->SetTagType(pttSmallInt);
    // As SmallInt, -2.5 is stored truncated to -2, so the pattern "0.00" shows -2.00.
    tag->SetValue(-2.5);
    EXPECT_EQ(tag->FormatValueText("", "", "0.00"), "-2.00");
    EXPECT_EQ(tag->FormatValueText("", "", ""), "-2");
}

TEST_F(TagNumber, AsyncValueChangeRunsAtOnceOnTheMainThread) {
    TEventLog log;
    tag->SetOnAsyncValueChange(TASyncValueChangeNotify::Bind<&TEventLog::AsyncChange>(&log));
    auto scale = Create<TDoubling>(nullptr);
    tag->SetScaleProcessor(scale.get());
    // Raw 7 passes through the doubling processor, so the handler receives 14. It has already run
    // when the synchronous Read returns, with the tag as sender.
    driver->ScriptRead(ioOk, {7});
    tag->Read();
    ASSERT_EQ(log.asyncValues.size(), 1u);
    EXPECT_EQ(log.asyncValues[0], TArrayOfDouble{14}); // the value as the user sees it
    EXPECT_EQ(log.lastSender, tag.get());
}

TEST(TagNumberBitMapper, NeedsExactlyOneEditor) {
    auto tag = Create<TPLCTagNumber>(nullptr);
    EXPECT_EQ(MessageOf([&] { tag->RunBitMapper(); }), "None bit mapper tool has been assigned!");
    TPLCNumberMappable* edited = nullptr;
    // The editor registration is global: a second registration raises, and RunBitMapper passes the
    // tag itself to the registered editor. Unregistering at the end makes RunBitMapper raise again
    // and leaves later registrations possible.
    RegisterBitMapperEditor([&](TPLCNumberMappable& t) { edited = &t; });
    EXPECT_EQ(MessageOf([] { RegisterBitMapperEditor([](TPLCNumberMappable&) {}); }),
              "A Bit Mapper editor was already assigned.");
    tag->RunBitMapper();
    EXPECT_EQ(edited, tag.get());
    UnregisterBitMapperEditor();
    EXPECT_THROW(tag->RunBitMapper(), Exception);
}

} // namespace
} // namespace korvinta
