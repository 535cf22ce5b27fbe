/*
 * Tests TPLCMemoryManager, which keeps a list of registered addresses, each with a use count and
 * the fastest scan time asked for, and groups them into TRegisterRange blocks. A gap of at most
 * MaxHole unregistered addresses joins two addresses into one block, and MaxBlockItems, when not
 * 0, caps how many registered addresses a block holds. StoreValues writes device values into the
 * blocks by address, and FetchValues reads them back with the covering block's last result and
 * update time. Changing the registrations or the settings rebuilds the blocks, carrying over only
 * the values of registered addresses. TRegisterRange is also tested on its own: bounds, counters
 * that never fall, and when it is due.
 */
#include "drivers/PLCMemoryManager.h"
#include "platform/Exception.h"

#include "DriverTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace korvinta {
namespace {

using TSpans = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Each block's first and last address, in block order, so a whole grouping can be compared as one
// value.
TSpans Spans(const TPLCMemoryManager& memory) {
    TSpans spans;
    for (const auto& block : memory.Blocks()) {
        spans.emplace_back(block->AddressStart(), block->AddressEnd());
    }
    return spans;
}

// Registers every address as its own one-item range, so only the grouping rules decide the blocks.
void Register(TPLCMemoryManager& memory, const std::vector<std::uint32_t>& addresses,
              std::uint32_t scanTime = 1000) {
    for (std::uint32_t address : addresses) {
        memory.AddRange(address, 1, 1, scanTime);
    }
}

struct TGroupingCase {
    std::int32_t maxHole;
    std::int32_t maxBlockItems;
    std::vector<std::uint32_t> addresses;
    TSpans blocks;
};

TEST(PLCMemoryManager, GroupsRegisteredAddressesIntoBlocks) {
    // Holes are the unregistered addresses between two registered ones. 40 and 45 leave 4 holes
    // (≤10) and join; 40 and 52 leave 11 and split; 40 and 51 leave exactly 10 and join. With
    // MaxBlockItems 2, {1,40} is one block because holes do not count as items. {9,3,6} shows that
    // the order of registration does not matter.
    const TGroupingCase cases[] = {
        {10, 0, {40, 45}, {{40, 45}}},
        {10, 0, {40, 52}, {{40, 40}, {52, 52}}},
        {10, 0, {40, 51}, {{40, 51}}},
        {0, 0, {7, 8, 9, 11}, {{7, 9}, {11, 11}}},
        {50, 2, {1, 2, 3}, {{1, 2}, {3, 3}}},
        {50, 2, {1, 40}, {{1, 40}}},
        {5, 0, {17}, {{17, 17}}},
        {5, 0, {0, 6}, {{0, 6}}},
        {5, 0, {0, 7}, {{0, 0}, {7, 7}}},
        {5, 0, {9, 3, 6}, {{3, 9}}},
    };
    for (const TGroupingCase& c : cases) {
        TPLCMemoryManager memory;
        memory.SetMaxHole(c.maxHole);
        memory.SetMaxBlockItems(c.maxBlockItems);
        Register(memory, c.addresses);
        EXPECT_EQ(Spans(memory), c.blocks) << "MaxHole " << c.maxHole << ", MaxBlockItems "
                                           << c.maxBlockItems << ", first " << c.addresses.front();
    }
}

TEST(PLCMemoryManager, StartsEmptyWithItsDefaults) {
    TPLCMemoryManager memory;
    // MaxBlockItems 0 means no item limit, as the grouping cases with 0 show.
    EXPECT_EQ(memory.MaxHole(), 5);
    EXPECT_EQ(memory.MaxBlockItems(), 0);
    EXPECT_TRUE(memory.Blocks().empty());
    EXPECT_EQ(memory.Size(), 0);
}

TEST(PLCMemoryManager, UseCountsKeepAnAddressUntilItsLastRegistrationGoes) {
    TPLCMemoryManager memory;
    memory.AddRange(8, 1, 1, 1000);
    const TRegisterRange* block = memory.Blocks().at(0).get();
    // The same address a second time raises its use count and lowers FastestScan to the smaller of
    // 1000 and 200.
    memory.AddRange(8, 1, 1, 200);

    ASSERT_EQ(memory.Addresses().size(), 1u);
    EXPECT_EQ(memory.Addresses()[0].UseCount, 2);
    EXPECT_EQ(memory.Addresses()[0].FastestScan, 200);
    // Only the use count changed, so the block was not rebuilt and keeps its scan time.
    ASSERT_EQ(memory.Blocks().size(), 1u);
    EXPECT_EQ(memory.Blocks()[0].get(), block);
    EXPECT_EQ(memory.Blocks()[0]->ScanTime(), 1000u);

    // The first removal only lowers the use count to 1; the address and its block stay.
    memory.RemoveRange(8, 1, 1);
    ASSERT_EQ(memory.Addresses().size(), 1u);
    EXPECT_EQ(memory.Addresses()[0].UseCount, 1);
    EXPECT_EQ(memory.Addresses()[0].FastestScan, 200); // never goes up again
    EXPECT_EQ(Spans(memory), (TSpans{{8, 8}}));

    // The last registration goes, so both the address and its now empty block are dropped.
    memory.RemoveRange(8, 1, 1);
    EXPECT_TRUE(memory.Addresses().empty());
    EXPECT_TRUE(memory.Blocks().empty());
}

TEST(PLCMemoryManager, ABlockScansAsFastAsItsFastestAddress) {
    TPLCMemoryManager memory;
    memory.AddRange(10, 1, 1, 1000);
    // 10 and 12 leave one hole, within the default MaxHole of 5, so they share one block, which
    // takes the smaller scan time.
    memory.AddRange(12, 1, 1, 300);
    ASSERT_EQ(memory.Blocks().size(), 1u);
    EXPECT_EQ(memory.Blocks()[0]->ScanTime(), 300u);
}

TEST(PLCMemoryManager, ARangeCoversSizeTimesRegSizeAddresses) {
    TPLCMemoryManager memory;
    // Size 2 times register size 2 covers 4 addresses: 100 to 103.
    memory.AddRange(100, 2, 2, 500);
    std::vector<std::int32_t> addresses;
    for (const TMemoryRec& rec : memory.Addresses()) {
        addresses.push_back(rec.Address);
    }
    EXPECT_EQ(addresses, (std::vector<std::int32_t>{100, 101, 102, 103}));
    EXPECT_EQ(memory.Size(), 4);

    // This removes 101 and 102. The two holes left are within the default MaxHole, so 100 and 103
    // stay in one block.
    memory.RemoveRange(101, 1, 2);
    EXPECT_EQ(Spans(memory), (TSpans{{100, 103}})); // 101 and 102 are holes now
    EXPECT_EQ(memory.Addresses().size(), 2u);
}

TEST(PLCMemoryManager, RemovingAnUnregisteredAddressDoesNothing) {
    TPLCMemoryManager memory;
    memory.AddRange(5, 1, 1, 100);
    const TRegisterRange* block = memory.Blocks().at(0).get();
    // Addresses 6 to 8 were never registered: the block is not even rebuilt.
    memory.RemoveRange(6, 3, 1);
    EXPECT_EQ(memory.Blocks().at(0).get(), block);
    EXPECT_EQ(memory.Addresses().size(), 1u);
}

TEST(PLCMemoryManager, RefusesEmptyRangesAndRangesBeyondTheAddressType) {
    TPLCMemoryManager memory;
    memory.AddRange(5, 1, 1, 100);
    const auto sizeMessage = [&](std::uint32_t size, std::uint32_t regSize, bool add) {
        return ThrownMessage<Exception>([&] {
            if (add) {
                memory.AddRange(5, size, regSize, 100);
            } else {
                memory.RemoveRange(5, size, regSize);
            }
        });
    };
    // A zero size or register size is refused with the same message, for adding and for removing.
    EXPECT_EQ(sizeMessage(0, 1, true), "The size must be at least 1!");
    EXPECT_EQ(sizeMessage(1, 0, true), "The size must be at least 1!");
    EXPECT_EQ(sizeMessage(0, 1, false), "The size must be at least 1!");
    EXPECT_EQ(sizeMessage(1, 0, false), "The size must be at least 1!");

    constexpr auto maxSigned = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    // A range ending past the int32 maximum, a start above it, a size product of 0x10000 squared
    // that overflows 32 bits, and a scan time above the int32 maximum are all refused.
    EXPECT_THROW(memory.AddRange(maxSigned, 2, 1, 100), std::out_of_range);
    EXPECT_THROW(memory.AddRange(maxSigned + 1, 1, 1, 100), std::out_of_range);
    EXPECT_THROW(memory.AddRange(0, 0x10000, 0x10000, 100), std::out_of_range);
    EXPECT_THROW(memory.AddRange(1, 1, 1, maxSigned + 1), std::out_of_range);

    // Failed calls leave the registrations and blocks exactly as they were.
    EXPECT_EQ(memory.Addresses().size(), 1u);
    EXPECT_EQ(Spans(memory), (TSpans{{5, 5}}));

    memory.AddRange(maxSigned, 1, 1, 100); // the last address there is
    EXPECT_EQ(memory.Blocks().back()->AddressEnd(), std::numeric_limits<std::int32_t>::max());
}

TEST(PLCMemoryManager, StoredValuesComeBackWithTheirResultAndFaultsOnlyChangeTheResult) {
    TPLCMemoryManager memory;
    memory.SetMaxHole(10);
    Register(memory, {40, 45});
    // Six values from 40 fill the single 40..45 block; a full store returns 0 and counts one
    // successful read.
    EXPECT_EQ(memory.StoreValues(40, 6, 1, {1, 2, 3, 4, 5, 6}, ioOk), 0);
    TRegisterRange& block = *memory.Blocks().at(0);
    EXPECT_EQ(block.ReadSuccess(), 1u);
    EXPECT_EQ(block.LastResult(), ioOk);
    const TDateTime stored = block.LastUpdate();

    TArrayOfDouble values{0};
    TProtocolIOResult result = ioNone;
    TDateTime update = 0;
    // Address 45 is index 5 of the block, so the sixth stored value comes back, with the block's
    // result and update time.
    memory.FetchValues(45, 1, 1, values, result, update);
    EXPECT_EQ(values, (TArrayOfDouble{6}));
    EXPECT_EQ(result, ioOk);
    EXPECT_EQ(update, stored);

    // A fault counts, changes the result, and leaves the values and the update time untouched.
    memory.MarkFault(40, 1, 1, ioTimeOut);
    EXPECT_EQ(block.ReadFaults(), 1u);
    EXPECT_EQ(block.LastUpdate(), stored);
    values = {0};
    memory.FetchValues(45, 1, 1, values, result, update);
    EXPECT_EQ(values, (TArrayOfDouble{6}));
    EXPECT_EQ(result, ioTimeOut);
}

TEST(PLCMemoryManager, StoreReportsWhetherEveryValueFoundABlock) {
    struct TCase {
        std::uint32_t first;
        TArrayOfDouble values;
        std::int32_t result;
        TArrayOfDouble block;
    };
    // Address 44 takes 7 and 45 takes 8, but 46 has no block, so the result is -1. From 38, only 9
    // lands, at 40. An empty list stores nothing and still returns 0. Sizes 0, 0 are passed, and
    // the count of values decides how much is stored.
    const TCase cases[] = {
        {40, {1, 2, 3, 4, 5, 6}, 0, {1, 2, 3, 4, 5, 6}},
        {44, {7, 8, 9}, -1, {0, 0, 0, 0, 7, 8}},
        {38, {7, 8, 9}, -1, {9, 0, 0, 0, 0, 0}},
        {41, {}, 0, {0, 0, 0, 0, 0, 0}},
        {60, {1}, -1, {0, 0, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        TPLCMemoryManager memory;
        memory.SetMaxHole(10);
        Register(memory, {40, 45});
        EXPECT_EQ(memory.StoreValues(c.first, 0, 0, c.values, ioOk), c.result) << c.first;
        EXPECT_EQ(memory.Blocks().at(0)->BlockValues(), c.block) << c.first;
    }
}

TEST(PLCMemoryManager, StoreAndFetchSpanSeveralBlocksAndLeaveTheRestAlone) {
    TPLCMemoryManager memory;
    memory.SetMaxHole(0);
    // With MaxHole 0, the two missing addresses 12 and 13 split the four into two blocks.
    Register(memory, {10, 11, 14, 15});
    ASSERT_EQ(Spans(memory), (TSpans{{10, 11}, {14, 15}}));
    // The values for 10, 11, 14 and 15 are still stored, even though the call reports a miss.
    EXPECT_EQ(memory.StoreValues(10, 0, 0, {1, 2, 3, 4, 5, 6}, ioOk), -1); // 12 and 13 missing
    memory.MarkFault(14, 1, 1, ioCommError);

    TArrayOfDouble values(7, -1);
    TProtocolIOResult result = ioNone;
    TDateTime update = 0;
    // Positions 0 to 6 of the output map to addresses 9 to 15. Addresses in no block keep the
    // caller's -1.
    memory.FetchValues(9, 7, 1, values, result, update);
    EXPECT_EQ(values, (TArrayOfDouble{-1, 1, 2, -1, -1, 5, 6}));
    EXPECT_EQ(result, ioCommError); // the last block decides

    values.assign(7, -1);
    // Only 9 to 11 are read, all in the first block, so its ioOk is the result and the last four
    // slots stay -1.
    memory.FetchValues(9, 3, 1, values, result, update); // len limits the range
    EXPECT_EQ(values, (TArrayOfDouble{-1, 1, 2, -1, -1, -1, -1}));
    EXPECT_EQ(result, ioOk);

    values.assign(2, -1);
    result = ioNone;
    update = 0;
    // With no block touched, the values, the result and the update time are all left as passed in.
    memory.FetchValues(20, 2, 1, values, result, update); // in no block
    EXPECT_EQ(values, (TArrayOfDouble{-1, -1}));
    EXPECT_EQ(result, ioNone);
    EXPECT_EQ(update, 0);
}

TEST(PLCMemoryManager, FaultsCountOnEveryBlockTheRangeOverlaps) {
    TPLCMemoryManager memory;
    memory.SetMaxHole(0);
    Register(memory, {10, 11, 14, 15, 20});
    // Two items of register size 2 cover 11 to 14, which touches the first two blocks but not the
    // one at 20.
    memory.MarkFault(11, 2, 2, ioTimeOut); // 11..14
    std::vector<std::uint32_t> faults;
    for (const auto& block : memory.Blocks()) {
        faults.push_back(block->ReadFaults());
    }
    EXPECT_EQ(faults, (std::vector<std::uint32_t>{1, 1, 0}));
    EXPECT_EQ(memory.Blocks()[2]->LastResult(), ioNone);
}

TEST(PLCMemoryManager, RegroupingKeepsTheValuesOfRegisteredAddressesAndTheOldestTime) {
    TPLCMemoryManager memory;
    memory.SetMaxHole(10);
    Register(memory, {40, 45});
    memory.StoreValues(40, 0, 0, {1, 2, 3, 4, 5, 6}, ioOk);
    const TDateTime old = EncodeDateTime(2024, 5, 1, 12, 0, 0, 0);
    memory.Blocks().at(0)->SetLastUpdate(old);
    memory.Blocks().at(0)->SetReadFaults(3);

    // 46 is one beyond 45, so the block is rebuilt as 40 to 46. Only registered 40 and 45 keep
    // their values; hole slots and the new 46 read 0. The oldest update time is kept.
    memory.AddRange(46, 1, 1, 1000);
    ASSERT_EQ(Spans(memory), (TSpans{{40, 46}}));
    const TRegisterRange& block = *memory.Blocks()[0];
    EXPECT_EQ(block.BlockValues(), (TArrayOfDouble{1, 0, 0, 0, 0, 6, 0}));
    EXPECT_EQ(block.LastUpdate(), old);
    // Counters and results are not carried over.
    EXPECT_EQ(block.ReadFaults(), 0u);
    EXPECT_EQ(block.ReadSuccess(), 0u);
    EXPECT_EQ(block.LastResult(), ioNone);

    // A block made only of new addresses starts from scratch.
    memory.AddRange(90, 1, 1, 1000);
    const TRegisterRange& fresh = *memory.Blocks().at(1);
    EXPECT_EQ(fresh.BlockValues(), (TArrayOfDouble{0}));
    EXPECT_GT(fresh.LastUpdate(), old);
    EXPECT_FALSE(fresh.IsDue());
}

TEST(PLCMemoryManager, SplittingABlockHandsEachPartItsValues) {
    TPLCMemoryManager memory;
    Register(memory, {1, 2, 3, 4});
    memory.StoreValues(1, 0, 0, {10, 20, 30, 40}, ioOk);
    const TRegisterRange* before = memory.Blocks().at(0).get();
    // A changed setting rebuilds the blocks even when the spans come out the same, as the new
    // block object shows.
    memory.SetMaxBlockItems(4); // the same grouping, but rebuilt
    EXPECT_NE(memory.Blocks().at(0).get(), before);
    // The limit of 2 splits 1 to 4 into two blocks, and each part gets its own stored values.
    memory.SetMaxBlockItems(2);
    ASSERT_EQ(Spans(memory), (TSpans{{1, 2}, {3, 4}}));
    EXPECT_EQ(memory.Blocks()[0]->BlockValues(), (TArrayOfDouble{10, 20}));
    EXPECT_EQ(memory.Blocks()[1]->BlockValues(), (TArrayOfDouble{30, 40}));

    const TRegisterRange* first = memory.Blocks()[0].get();
    memory.SetMaxBlockItems(2); // the current value: nothing happens
    // 5 is already the default MaxHole, so, like repeating 2 above, it rebuilds nothing.
    memory.SetMaxHole(5);
    EXPECT_EQ(memory.Blocks()[0].get(), first);
}

TEST(PLCMemoryManager, CountersStopAtTheirLargestValueWithoutFailingAStore) {
    TPLCMemoryManager memory;
    Register(memory, {3});
    TRegisterRange& block = *memory.Blocks().at(0);
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    // Both counters start at the uint32 maximum. A success and a fault must then leave them there,
    // while the value and the result still change.
    block.SetReadSuccess(max);
    block.SetReadFaults(max);
    EXPECT_EQ(memory.StoreValues(3, 1, 1, {7}, ioOk), 0);
    memory.MarkFault(3, 1, 1, ioTimeOut);
    EXPECT_EQ(block.ReadSuccess(), max);
    EXPECT_EQ(block.ReadFaults(), max);
    EXPECT_EQ(block.ValueAt(0), 7);
    EXPECT_EQ(block.LastResult(), ioTimeOut);
}

TEST(RegisterRange, StartsZeroedAndNotYetDue) {
    // The constructor takes the first and last address: 4 to 7 gives 4 items.
    TRegisterRange block(4, 7);
    EXPECT_EQ(block.Size(), 4);
    EXPECT_EQ(block.BlockValues(), (TArrayOfDouble{0, 0, 0, 0}));
    EXPECT_EQ(block.LastResult(), ioNone);
    EXPECT_EQ(block.ReadSuccess(), 0u);
    EXPECT_EQ(block.ReadFaults(), 0u);
    // Just after construction, a 60 s scan time is not yet due, while a scan time of 0 is due at
    // once.
    block.SetScanTime(60000);
    EXPECT_FALSE(block.IsDue());
    block.SetScanTime(0);
    EXPECT_TRUE(block.IsDue());
}

TEST(RegisterRange, IsDueOnceItsScanTimeHasPassedInEitherDirection) {
    TRegisterRange block(0, 0);
    block.SetScanTime(1000);
    // TDateTime counts in days, so 2000 ms is 2000 / MSecsPerDay. 2000 ms since the last update is
    // past the 1000 ms scan time.
    block.SetLastUpdate(Now() - 2000 / MSecsPerDay);
    EXPECT_GE(block.MilisecondsFromLastUpdate(), 2000);
    EXPECT_TRUE(block.IsDue());
    // A last update 2000 ms in the future still counts about 2000 ms of distance, so the block is
    // due.
    block.SetLastUpdate(Now() + 2000 / MSecsPerDay); // a clock set back
    EXPECT_GE(block.MilisecondsFromLastUpdate(), 1999);
    EXPECT_TRUE(block.IsDue());
    // Touch sets the last update to now, so the block is not due again until the scan time has
    // passed.
    block.Touch();
    EXPECT_FALSE(block.IsDue());
}

TEST(RegisterRange, CountersOnlyGrowAndValuesStayInsideTheBlock) {
    TRegisterRange block(10, 11);
    // Setting a smaller counter value is ignored, so 4 after 5 leaves 5, and 0 after 2 leaves 2.
    block.SetReadSuccess(5);
    block.SetReadSuccess(4);
    EXPECT_EQ(block.ReadSuccess(), 5u);
    block.SetReadFaults(2);
    block.SetReadFaults(0);
    EXPECT_EQ(block.ReadFaults(), 2u);

    block.SetValueAt(1, 3.5);
    EXPECT_EQ(block.ValueAt(1), 3.5);
    // The block 10 to 11 has indexes 0 and 1 only, so index 2 and index -1 throw. A negative
    // start, or an end before the start, is refused by the constructor.
    EXPECT_THROW(block.ValueAt(2), std::out_of_range);
    EXPECT_THROW(block.SetValueAt(-1, 1), std::out_of_range);
    EXPECT_THROW(TRegisterRange(-1, 3), std::out_of_range);
    EXPECT_THROW(TRegisterRange(5, 4), std::out_of_range);
}

} // namespace
} // namespace korvinta
