/*
 * Checks the protocol-facing side of the numeric tag: defaults, registration with a driver, item
 * sizing, the records it hands to drivers, how results fill its raw items, timing figures, and
 * lifetime links to drivers and the tag manager. Registers and Coils build test drivers with
 * 16-bit and 1-bit items. Most tests attach a tag with SetProtocolDriver and then inspect the
 * driver's registration list, item size queries and recorded traffic. Loading tests bracket
 * setters with BeginLoading and Loaded, which defer the driver link and sizing until loading ends.
 */
#include "tags/PLCTagNumber.h"
#include "tags/TagMananger.h"

#include "EventLog.h"
#include "TestDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace korvinta {
namespace {

using TDriverPtr = TOwned<TTestDriver>;
using TTagPtr = TOwned<TPLCTagNumber>;

TDriverPtr Registers() {
    return Create<TTestDriver>(nullptr, 16);
}

TDriverPtr Coils() {
    return Create<TTestDriver>(nullptr, 1);
}

TTagPtr NewTag() {
    return Create<TPLCTagNumber>(nullptr);
}

TEST(PLCTag, Defaults) {
    const TDateTime before = Now();
    auto tag = NewTag();
    EXPECT_TRUE(tag->AutoRead());
    EXPECT_TRUE(tag->AutoWrite());
    EXPECT_FALSE(tag->SyncWrites());
    EXPECT_EQ(tag->Retries(), 1u);
    EXPECT_EQ(tag->RefreshTime(), 1000u);
    EXPECT_EQ(tag->TagType(), pttDefault);
    EXPECT_EQ(tag->Size(), 1u);
    // Without a driver an item is one bit wide, so the default type also spans one bit and one
    // item.
    EXPECT_EQ(tag->TagSizeOnProtocol(), 1u);
    EXPECT_EQ(tag->ProtocolItemBits(), 1);
    EXPECT_EQ(tag->TagValueBits(), 1);
    EXPECT_FALSE(tag->SwapBytes() || tag->SwapWords() || tag->SwapDWords());
    EXPECT_EQ(tag->LastSyncReadStatus(), ioNone);
    EXPECT_EQ(tag->LastSyncWriteStatus(), ioNone);
    EXPECT_EQ(tag->LastASyncReadStatus(), ioNone);
    EXPECT_EQ(tag->LastASyncWriteStatus(), ioNone);
    EXPECT_FALSE(tag->Modified());
    EXPECT_FALSE(tag->IsScanValid());
    // -1 remains until an update interval has been measured.
    EXPECT_EQ(tag->AvgUpdateRate(), -1.0);
    EXPECT_EQ(tag->ProtocolDriver(), nullptr);
    // Each address field defaults to 0; the sum checks all eight at once.
    EXPECT_EQ(tag->PLCRack() + tag->PLCSlot() + tag->PLCStation() + tag->MemFile_DB() +
                  tag->MemAddress() + tag->MemSubElement() + tag->MemReadFunction() +
                  tag->MemWriteFunction(),
              0u);
    EXPECT_TRUE(tag->LongAddress().empty());
    EXPECT_GE(tag->ValueTimestamp(), before);
    EXPECT_LE(tag->ValueTimestamp(), Now());
    EXPECT_EQ(tag->Value(), 0.0);
}

TEST(PLCTag, AutoReadDecidesRegistration) {
    auto driver = Registers();
    auto tag = NewTag();
    // The very long refresh time keeps the scan due time in the future, so a positive
    // RemainingMsByScanTime shows the scan clock started when auto read was switched on. With auto
    // read off, the tag is attached without entering the driver's tag list.
    tag->SetRefreshTime(100000000);
    tag->SetAutoRead(false);
    tag->SetProtocolDriver(driver.get());
    EXPECT_EQ(driver->TagCount(), 0);
    tag->SetAutoRead(true);
    EXPECT_TRUE(driver->HasTag(tag.get()));
    EXPECT_GT(tag->RemainingMsByScanTime(), 0); // switching on starts the scan clock
    tag->SetAutoRead(false);
    EXPECT_EQ(driver->TagCount(), 0);
}

TEST(PLCTag, DriverChangeMovesTheRegistration) {
    auto first = Registers();
    auto second = Coils();
    auto tag = NewTag();
    // Attaching registers the tag and adopts the driver's item width. Moving to another driver
    // unregisters the tag from the first, and detaching leaves no registration.
    tag->SetProtocolDriver(first.get());
    EXPECT_TRUE(first->HasTag(tag.get()));
    EXPECT_EQ(tag->ProtocolItemBits(), 16);
    tag->SetProtocolDriver(second.get());
    EXPECT_FALSE(first->HasTag(tag.get()));
    EXPECT_TRUE(second->HasTag(tag.get()));
    EXPECT_EQ(tag->ProtocolItemBits(), 1);
    tag->SetProtocolDriver(nullptr);
    EXPECT_EQ(second->TagCount(), 0);
    EXPECT_EQ(tag->ProtocolDriver(), nullptr);
}

TEST(PLCTag, ScanValidFlagBelongsToTheDriver) {
    auto driver = Registers();
    auto tag = NewTag();
    tag->SetProtocolDriver(driver.get());
    EXPECT_FALSE(tag->IsScanValid()); // the base driver attaches tags unscanned
    tag->SetAutoRead(false);
    // The test driver can be told to mark attached tags as scanned. The flag is set on
    // registration and drops when auto read removes the tag.
    driver->SetScanAttachedTags(true);
    tag->SetAutoRead(true);
    EXPECT_TRUE(tag->IsScanValid());
    tag->SetAutoRead(false);
    EXPECT_FALSE(tag->IsScanValid());
}

// A setter applied to a tag registered before another. reRegisters means the tag ends up behind
// the other in the driver's list; asksItemSize means the driver is asked for the item width again.
struct SetterCase {
    const char* name;
    std::function<void(TPLCTagNumber&)> change;
    bool reRegisters;
    bool asksItemSize;
};

// Address fields re-register and re-query the width, timing and type only re-register, and swaps,
// write options and retries change neither.
const SetterCase setterCases[] = {
    {"PLCRack", [](TPLCTagNumber& t) { t.SetPLCRack(2); }, true, true},
    {"PLCSlot", [](TPLCTagNumber& t) { t.SetPLCSlot(2); }, true, true},
    {"PLCStation", [](TPLCTagNumber& t) { t.SetPLCStation(2); }, true, true},
    {"MemFile_DB", [](TPLCTagNumber& t) { t.SetMemFile_DB(2); }, true, true},
    {"MemAddress", [](TPLCTagNumber& t) { t.SetMemAddress(2); }, true, true},
    {"MemSubElement", [](TPLCTagNumber& t) { t.SetMemSubElement(2); }, true, true},
    {"MemReadFunction", [](TPLCTagNumber& t) { t.SetMemReadFunction(2); }, true, true},
    {"MemWriteFunction", [](TPLCTagNumber& t) { t.SetMemWriteFunction(2); }, true, true},
    {"LongAddress", [](TPLCTagNumber& t) { t.SetLongAddress("%MW2"); }, true, true},
    {"RefreshTime", [](TPLCTagNumber& t) { t.SetRefreshTime(2); }, true, false},
    {"UpdateTime", [](TPLCTagNumber& t) { t.SetUpdateTime(2); }, true, false},
    {"TagType", [](TPLCTagNumber& t) { t.SetTagType(pttSmallInt); }, true, false},
    {"SwapBytes", [](TPLCTagNumber& t) { t.SetSwapBytes(true); }, false, false},
    {"SwapWords", [](TPLCTagNumber& t) { t.SetSwapWords(true); }, false, false},
    {"SwapDWords", [](TPLCTagNumber& t) { t.SetSwapDWords(true); }, false, false},
    {"AutoWrite", [](TPLCTagNumber& t) { t.SetAutoWrite(false); }, false, false},
    {"SyncWrites", [](TPLCTagNumber& t) { t.SetSyncWrites(true); }, false, false},
    {"Retries", [](TPLCTagNumber& t) { t.SetRetries(3); }, false, false},
    // The current value changes nothing.
    {"same MemAddress", [](TPLCTagNumber& t) { t.SetMemAddress(0); }, false, false},
    {"same RefreshTime", [](TPLCTagNumber& t) { t.SetRefreshTime(1000); }, false, false},
    {"same TagType", [](TPLCTagNumber& t) { t.SetTagType(pttDefault); }, false, false},
    {"same LongAddress", [](TPLCTagNumber& t) { t.SetLongAddress(""); }, false, false},
};

// Re-registering moves the tag behind the other registered tag in the driver's list.
TEST(PLCTag, AddressChangesReRegisterWithTheDriver) {
    for (const SetterCase& c : setterCases) {
        auto driver = Registers();
        auto tag = NewTag();
        auto other = NewTag();
        tag->SetProtocolDriver(driver.get());
        other->SetProtocolDriver(driver.get());
        // Queries are counted from after both tags attach, so only the setter's own query shows,
        // and none may be for a write.
        const int queries = driver->ItemBitsQueries();
        c.change(*tag);
        ASSERT_EQ(driver->TagCount(), 2) << c.name;
        EXPECT_EQ(driver->Tags(0), c.reRegisters ? other.get() : tag.get()) << c.name;
        EXPECT_EQ(driver->ItemBitsQueries() > queries, c.asksItemSize) << c.name;
        EXPECT_FALSE(driver->LastQueryWasForWrite()) << c.name;
    }
}

TEST(PLCTag, AddressChangesWithoutRegistrationStillAskTheItemSize) {
    auto driver = Registers();
    auto tag = NewTag();
    tag->SetAutoRead(false);
    tag->SetProtocolDriver(driver.get());
    const int queries = driver->ItemBitsQueries();
    tag->SetMemAddress(8);
    tag->SetPLCStation(1);
    // The two address setters ask for the width twice even though the tag, with auto read off, is
    // not registered.
    EXPECT_EQ(driver->ItemBitsQueries(), queries + 2);
    EXPECT_EQ(driver->TagCount(), 0);
    EXPECT_EQ(tag->MemAddress(), 8u);
    EXPECT_EQ(tag->PLCStation(), 1u);
}

// Driver item width, tag type, expected value width in bits, and the number of items needed to
// hold it.
struct SizeCase {
    std::uint8_t itemBits;
    TTagType type;
    std::uint8_t tagBits;
    std::uint32_t items;
};

TEST(PLCTag, ItemSizesFollowTheDriverAndTagType) {
    // Items are the value width divided by the item width, so a 32-bit LongInt needs 2 registers
    // or 32 coils and a 64-bit Double needs 4 or 64. 8-bit types still take a whole register. The
    // item type is Default for one-bit items and Word otherwise.
    const SizeCase cases[] = {
        {16, pttDefault, 16, 1},  {16, pttByte, 8, 1},    {16, pttShortInt, 8, 1},
        {16, pttSmallInt, 16, 1}, {16, pttWord, 16, 1},   {16, pttLongInt, 32, 2},
        {16, pttDWord, 32, 2},    {16, pttFloat, 32, 2},  {16, pttInt64, 64, 4},
        {16, pttQWord, 64, 4},    {16, pttDouble, 64, 4}, {1, pttDefault, 1, 1},
        {1, pttByte, 8, 8},       {1, pttWord, 16, 16},   {1, pttDouble, 64, 64},
    };
    for (const SizeCase& c : cases) {
        auto driver = Create<TTestDriver>(nullptr, c.itemBits);
        auto tag = NewTag();
        tag->SetProtocolDriver(driver.get());
        tag->SetTagType(c.type);
        EXPECT_EQ(tag->ProtocolItemBits(), c.itemBits) << int(c.type);
        EXPECT_EQ(tag->ProtocolItemType(), c.itemBits == 1 ? pttDefault : pttWord);
        EXPECT_EQ(tag->TagValueBits(), c.tagBits) << int(c.type);
        EXPECT_EQ(tag->TagSizeOnProtocol(), c.items) << int(c.type);
    }
}

TEST(PLCTag, TypeChosenBeforeTheDriverIsSizedWhenItComes) {
    auto driver = Registers();
    auto tag = NewTag();
    tag->SetTagType(pttLongInt);
    EXPECT_EQ(tag->TagSizeOnProtocol(), 32u); // single bits without a driver
    // Attaching re-sizes the type chosen earlier: 32 bits over 16-bit items gives 2.
    tag->SetProtocolDriver(driver.get());
    EXPECT_EQ(tag->TagValueBits(), 32);
    EXPECT_EQ(tag->TagSizeOnProtocol(), 2u);
}

// FillTagRec input count and offset in values, with the expected record Size and OffSet in items.
struct RecCase {
    std::uint8_t itemBits;
    TTagType type;
    std::int32_t count, offset;
    std::int32_t size, offSet;
};

TEST(PLCTag, FillTagRecSizesAndOffsets) {
    // With 16-bit items two bytes share a register, so byte offset 2 starts at item 1, and two
    // bytes from offset 1 span items 0 and 1. A count of 0 sizes one value. A Double at offset 1
    // starts at item 4, and with one-bit items a Byte at offset 1 starts at item 8.
    const RecCase cases[] = {
        {16, pttByte, 0, 0, 1, 0},    {16, pttByte, 0, 1, 1, 0},    {16, pttByte, 0, 2, 1, 1},
        {16, pttByte, 2, 1, 2, 0},    {16, pttDefault, 0, 0, 1, 0}, {16, pttWord, 0, 3, 1, 3},
        {16, pttLongInt, 0, 0, 2, 0}, {16, pttLongInt, 2, 0, 4, 0}, {16, pttDouble, 0, 0, 4, 0},
        {16, pttDouble, 0, 1, 4, 4},  {1, pttByte, 0, 0, 8, 0},     {1, pttByte, 0, 1, 8, 8},
        {1, pttDefault, 0, 0, 1, 0},
    };
    for (const RecCase& c : cases) {
        auto driver = Create<TTestDriver>(nullptr, c.itemBits);
        auto tag = NewTag();
        tag->SetProtocolDriver(driver.get());
        tag->SetTagType(c.type);
        TTagRec rec;
        // Size is preset to 99 so a row passes only if FillTagRec overwrites it.
        rec.Size = 99;
        tag->FillTagRec(rec, c.count, c.offset);
        EXPECT_EQ(rec.Size, c.size)
            << int(c.itemBits) << " " << int(c.type) << " " << c.count << " " << c.offset;
        EXPECT_EQ(rec.OffSet, c.offSet)
            << int(c.itemBits) << " " << int(c.type) << " " << c.count << " " << c.offset;
        EXPECT_EQ(rec.TagOffSet, c.offset);
    }
}

TEST(PLCTag, FillTagRecCopiesTheAddress) {
    auto driver = Registers();
    auto tag = NewTag();
    tag->SetProtocolDriver(driver.get());
    tag->SetPLCRack(1);
    tag->SetPLCSlot(2);
    tag->SetPLCStation(3);
    tag->SetMemFile_DB(4);
    tag->SetMemAddress(5);
    tag->SetMemSubElement(6);
    tag->SetLongAddress("N7:5");
    tag->SetMemReadFunction(3);
    tag->SetMemWriteFunction(6);
    tag->SetRetries(2);
    tag->SetRefreshTime(250);
    TTagRec rec;
    tag->FillTagRec(rec, 0, 0);
    EXPECT_EQ(rec.Rack, 1);
    EXPECT_EQ(rec.Slot, 2);
    EXPECT_EQ(rec.Station, 3);
    EXPECT_EQ(rec.File_DB, 4);
    EXPECT_EQ(rec.Address, 5);
    EXPECT_EQ(rec.SubElement, 6);
    EXPECT_EQ(rec.AddressText, "N7:5");
    EXPECT_EQ(rec.ReadFunction, 3);
    EXPECT_EQ(rec.WriteFunction, 6);
    EXPECT_EQ(rec.Retries, 2);
    EXPECT_EQ(rec.UpdateTime, 250);
    // The record's callback is bound to this tag, and another tag of the same class does not own
    // it.
    EXPECT_TRUE(tag->OwnsCallback(rec.CallBack));
    auto other = NewTag();
    EXPECT_FALSE(other->OwnsCallback(rec.CallBack));
}

// A method of the tag's own class with the callback's shape, to tell object from code.
class TProbeTagNumber : public TPLCTagNumber {
public:
    using TPLCTagNumber::TPLCTagNumber;
    void Other(const TArrayOfDouble&, TDateTime, TTagCommand, TProtocolIOResult, std::int32_t) {}
};

TEST(PLCTag, OwnsOnlyItsOwnCallbackCode) {
    auto tag = Create<TProbeTagNumber>(nullptr);
    // A callback bound to the same object but to a different method is not owned, nor is an empty
    // one.
    EXPECT_FALSE(tag->OwnsCallback(TTagCommandCallBack::Bind<&TProbeTagNumber::Other>(tag.get())));
    EXPECT_FALSE(tag->OwnsCallback(TTagCommandCallBack{}));
}

TEST(PLCTag, AddressBeyond32BitSignedIsARangeErrorAndNothingIsSent) {
    auto driver = Registers();
    auto tag = NewTag();
    tag->SetAutoRead(false);
    tag->SetProtocolDriver(driver.get());
    // 0x80000000 is one past the largest signed 32-bit value. Building a record raises
    // std::out_of_range, so Read and Write raise before any traffic, and the read status stays
    // ioNone.
    tag->SetMemAddress(0x80000000u);
    TTagRec rec;
    EXPECT_THROW(tag->FillTagRec(rec, 0, 0), std::out_of_range);
    EXPECT_THROW(tag->Read(), std::out_of_range);
    EXPECT_THROW(tag->Write(), std::out_of_range);
    EXPECT_TRUE(driver->ReadRecs().empty());
    EXPECT_TRUE(driver->Writes().empty());
    EXPECT_EQ(tag->LastSyncReadStatus(), ioNone);
}

TEST(PLCTag, GoodResultsFillOnlyTheRawItemsThatExist) {
    auto driver = Registers();
    auto tag = NewTag();
    tag->SetAutoRead(false);
    tag->SetAutoWrite(false);
    tag->SetProtocolDriver(driver.get());
    tag->SetTagType(pttByte);
    // A Byte over 16-bit items occupies one item, so only 0x1234 is kept and the value is its low
    // byte 0x34. The timed-out result leaves that raw item in place, so writing 300 merges 0x2C
    // into the kept high byte 0x12.
    tag->TagCommandCallBack({0x1234, 0x5678}, Now(), tcRead, ioOk, 0);
    EXPECT_EQ(tag->Value(), 0x34);
    tag->TagCommandCallBack({0x9999}, Now(), tcRead, ioTimeOut, 0); // failures leave it
    tag->Write({300}, 1, 0);
    ASSERT_EQ(driver->Writes().size(), 1u);
    EXPECT_EQ(driver->Writes()[0].Values, TArrayOfDouble{0x122C});
    // A driverless result is stored too.
    tag->TagCommandCallBack({0x5500}, Now(), tcRead, ioNullDriver, 0);
    tag->Write({1}, 1, 0);
    // Writing 1 into the stored 0x5500 gives 0x5501.
    EXPECT_EQ(driver->Writes()[1].Values, TArrayOfDouble{0x5501});
}

TEST(PLCTag, AvgUpdateRateAveragesGoodBackgroundReads) {
    auto tag = NewTag();
    const TDateTime t0 = EncodeDateTime(2024, 5, 1, 12, 0, 0, 0);
    // One millisecond expressed in the day units of TDateTime.
    const double ms = 1.0 / MSecsPerDay;
    tag->TagCommandCallBack({1}, t0, tcScanRead, ioOk, 0); // the first good result
    EXPECT_EQ(tag->AvgUpdateRate(), -1.0);
    tag->TagCommandCallBack({1}, t0 + 500 * ms, tcRead, ioOk, 0); // synchronous: not counted
    EXPECT_EQ(tag->AvgUpdateRate(), -1.0);
    tag->TagCommandCallBack({1}, t0 + 750 * ms, tcScanRead, ioOk, 0);
    // The expected figures match gaps from the previous good read of either kind: 750 - 500 = 250,
    // and later 1500 - 750 = 750, which averaged with 250 gives 500.
    EXPECT_DOUBLE_EQ(tag->AvgUpdateRate(), 250.0);
    tag->TagCommandCallBack({1}, t0 + 9999 * ms, tcScanRead, ioTimeOut, 0); // failed
    tag->TagCommandCallBack({1}, t0 + 750 * ms, tcScanRead, ioOk, 0);       // same stamp
    EXPECT_DOUBLE_EQ(tag->AvgUpdateRate(), 250.0);
    tag->TagCommandCallBack({1}, t0 + 1500 * ms, tcScanRead, ioOk, 0);
    EXPECT_DOUBLE_EQ(tag->AvgUpdateRate(), 500.0);
}

TEST(PLCTag, RemainingTimeCountsFromTheValueTimestamp) {
    auto tag = NewTag();
    tag->SetRefreshTime(1000);
    // The value is stamped 400 ms ago, so at most 600 ms remain of the 1000 ms refresh; a huge
    // refresh time keeps the remainder positive.
    tag->TagCommandCallBack({1}, Now() - 400.0 / MSecsPerDay, tcRead, ioOk, 0);
    EXPECT_LE(tag->RemainingMsByValueTime(), 600);
    tag->SetRefreshTime(100000000);
    EXPECT_GT(tag->RemainingMsByValueTime(), 0);
    // Never scanned: due at once.
    EXPECT_LT(tag->RemainingMsByScanTime(), 0);
}

TEST(PLCTag, DestroyedDriverLeavesRegisteredTagsWithoutIt) {
    auto driver = Registers();
    auto registered = NewTag();
    auto unregistered = NewTag();
    // Only the auto-read tag is registered, but both hold the driver pointer, and both must lose
    // it when the driver is destroyed.
    unregistered->SetAutoRead(false);
    registered->SetProtocolDriver(driver.get());
    unregistered->SetProtocolDriver(driver.get());
    ASSERT_EQ(driver->TagCount(), 1);
    driver.reset();
    EXPECT_EQ(registered->ProtocolDriver(), nullptr);
    EXPECT_EQ(unregistered->ProtocolDriver(), nullptr);
    // Both stay usable: nothing refers to the driver any more.
    for (TPLCTagNumber* tag : {registered.get(), unregistered.get()}) {
        tag->SetMemAddress(3);
        // Toggling auto read exercises registration with no driver; the write then records
        // ioNullDriver and stores 5 locally.
        tag->SetAutoRead(!tag->AutoRead());
        tag->Read();
        tag->Write({5}, 1, 0);
        EXPECT_EQ(tag->LastSyncWriteStatus(), ioNullDriver);
        EXPECT_EQ(tag->Value(), 5);
    }
}

TEST(PLCTag, DestroyedTagLeavesItsDriver) {
    auto driver = Registers();
    auto tag = NewTag();
    tag->SetProtocolDriver(driver.get());
    ASSERT_EQ(driver->TagCount(), 1);
    // Destroying a registered tag removes it from its driver's list.
    tag.reset();
    EXPECT_EQ(driver->TagCount(), 0);
}

TEST(PLCTag, RenewsItsIdentity) {
    auto tag = NewTag();
    const std::string old = tag->TagGUID();
    // RebuildTagGUID yields a different identifier of the same length.
    tag->RebuildTagGUID();
    EXPECT_NE(tag->TagGUID(), old);
    EXPECT_EQ(tag->TagGUID().size(), old.size());
}

TEST(PLCTag, LoadingDefersTheDriverAndTheSizes) {
    auto driver = Registers();
    auto tag = NewTag();
    // While loading, the driver link and sizing are held back, so the tag reports no driver and
    // one item. Loaded applies them and hands the tag to the tag manager, which drops the tag once
    // it is destroyed.
    tag->BeginLoading();
    tag->SetProtocolDriver(driver.get());
    tag->SetMemAddress(4);
    tag->SetTagType(pttLongInt);
    EXPECT_EQ(tag->ProtocolDriver(), nullptr);
    EXPECT_EQ(driver->TagCount(), 0);
    EXPECT_EQ(tag->TagSizeOnProtocol(), 1u);
    tag->Loaded();
    EXPECT_EQ(tag->ProtocolDriver(), driver.get());
    EXPECT_TRUE(driver->HasTag(tag.get()));
    EXPECT_EQ(tag->TagSizeOnProtocol(), 2u);
    EXPECT_TRUE(TagManager().IsManaged(tag.get()));
    tag.reset();
    EXPECT_EQ(TagManager().ManagedTags().size(), 0u);
}

TEST(PLCTag, DriverDestroyedWhileTheTagLoadsIsForgotten) {
    auto driver = Registers();
    auto tag = NewTag();
    tag->BeginLoading();
    tag->SetProtocolDriver(driver.get());
    // A driver destroyed between the setter and Loaded must not be linked, and destroying the tag
    // afterwards must not touch it.
    driver.reset();
    tag->Loaded();
    EXPECT_EQ(tag->ProtocolDriver(), nullptr);
    tag.reset();
}

TEST(PLCTag, RunTimeTagsAreNotManaged) {
    auto tag = NewTag();
    // A tag created outside loading is never handed to the tag manager.
    EXPECT_FALSE(TagManager().IsManaged(tag.get()));
}

} // namespace
} // namespace korvinta
