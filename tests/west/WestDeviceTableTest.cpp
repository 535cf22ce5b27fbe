/*
 * Tests TWestDeviceTable, which keeps one device per controller address, holding a register per
 * parameter index. Each register lists the scan intervals asked for it, with a tag count per
 * interval. AddInterval and RemoveInterval keep the register's MinScanTime at the smallest listed
 * interval, or NoScanTime when none is left. A device is dropped once none of its registers has an
 * interval.
 */
#include "west/WestDeviceTable.h"

#include <gtest/gtest.h>

namespace korvinta {
namespace {

// Returns register `index` of the device at `address`, recording a test failure when Find does not
// know the device.
const TWestRegister& Reg(TWestDeviceTable& table, std::int32_t address, std::int32_t index) {
    const TWestDevice* device = table.Find(address);
    EXPECT_NE(device, nullptr);
    return device->Registers[static_cast<std::size_t>(index)];
}

TEST(WestDeviceTable, NewDeviceIsZeroApartFromItsAddress) {
    TWestDeviceTable table;
    EXPECT_EQ(table.Find(5), nullptr);
    table.AddInterval(5, 1, 1000);
    ASSERT_EQ(table.Devices().size(), 1u);
    const TWestDevice& device = table.Devices()[0];
    EXPECT_EQ(device.Address, 5);
    for (std::size_t i = 0; i < device.Registers.size(); ++i) {
        const TWestRegister& reg = device.Registers[i];
        EXPECT_EQ(reg.LastValue, 0);
        EXPECT_EQ(reg.LastUpdate, 0);
        EXPECT_EQ(reg.LastReadResult, ioNone);
        EXPECT_EQ(reg.LastWriteResult, ioNone);
        // Only register 1 was given an interval, so its list alone is non-empty and every other
        // register starts with none.
        EXPECT_EQ(reg.ScanTimes.empty(), i != 1) << i;
    }
}

TEST(WestDeviceTable, TwoIntervalsOnOneParameter) {
    TWestDeviceTable table;
    table.AddInterval(5, 1, 1000);
    EXPECT_EQ(Reg(table, 5, 1).MinScanTime, 1000);
    table.AddInterval(5, 1, 500);
    EXPECT_EQ(Reg(table, 5, 1).MinScanTime, 500);
    ASSERT_EQ(Reg(table, 5, 1).ScanTimes.size(), 2u);

    table.RemoveInterval(5, 1, 500);
    // Removing the smaller of two intervals lifts the minimum back to the one left: 500 and 1000
    // listed, 500 removed, minimum 1000.
    EXPECT_EQ(Reg(table, 5, 1).MinScanTime, 1000);
    ASSERT_EQ(Reg(table, 5, 1).ScanTimes.size(), 1u);

    table.RemoveInterval(5, 1, 1000);
    EXPECT_EQ(table.Find(5), nullptr);
    EXPECT_TRUE(table.Devices().empty());
}

TEST(WestDeviceTable, SameIntervalIsCountedNotRepeated) {
    TWestDeviceTable table;
    table.AddInterval(5, 1, 500);
    table.AddInterval(5, 1, 500);
    table.AddInterval(5, 1, 2000);
    ASSERT_EQ(Reg(table, 5, 1).ScanTimes.size(), 2u);
    // The second 500 raises that entry's TagCount to 2 instead of adding a new entry. So the first
    // RemoveInterval of 500 only lowers the count, and the minimum stays 500 until the second
    // removal.
    EXPECT_EQ(Reg(table, 5, 1).ScanTimes[0].TagCount, 2);

    table.RemoveInterval(5, 1, 500);
    EXPECT_EQ(Reg(table, 5, 1).MinScanTime, 500); // one tag still asks for it
    table.RemoveInterval(5, 1, 500);
    EXPECT_EQ(Reg(table, 5, 1).MinScanTime, 2000);
    ASSERT_EQ(Reg(table, 5, 1).ScanTimes.size(), 1u);
    EXPECT_EQ(Reg(table, 5, 1).ScanTimes[0].Interval, 2000);
}

TEST(WestDeviceTable, ParameterWithoutIntervalsKeepsItsDeviceWhileAnotherIsUsed) {
    TWestDeviceTable table;
    table.AddInterval(5, 1, 1000);
    table.AddInterval(5, 7, 300);
    table.RemoveInterval(5, 1, 1000);
    ASSERT_NE(table.Find(5), nullptr);
    EXPECT_TRUE(Reg(table, 5, 1).ScanTimes.empty());
    EXPECT_EQ(Reg(table, 5, 1).MinScanTime, NoScanTime);
    EXPECT_EQ(Reg(table, 5, 7).MinScanTime, 300);

    table.AddInterval(5, 1, 4000); // first again: the interval, not the smaller old mark
    EXPECT_EQ(Reg(table, 5, 1).MinScanTime, 4000);
}

TEST(WestDeviceTable, RemovedDeviceIsReplacedByTheLast) {
    TWestDeviceTable table;
    table.AddInterval(3, 0, 100);
    table.AddInterval(5, 0, 100);
    table.AddInterval(9, 0, 100);
    // Removing device 3 from slot 0 moves the last device, 9, into that slot, so insertion order
    // is not kept. Removing the device that is itself last just shortens the list.
    table.RemoveInterval(3, 0, 100);
    ASSERT_EQ(table.Devices().size(), 2u);
    EXPECT_EQ(table.Devices()[0].Address, 9);
    EXPECT_EQ(table.Devices()[1].Address, 5);
    table.RemoveInterval(5, 0, 100); // the last one itself
    ASSERT_EQ(table.Devices().size(), 1u);
    EXPECT_EQ(table.Devices()[0].Address, 9);
    EXPECT_EQ(Reg(table, 9, 0).MinScanTime, 100);
}

TEST(WestDeviceTable, UnknownDeviceOrIntervalChangesNothing) {
    TWestDeviceTable table;
    // Removing from an empty table must not create the device as a side effect.
    table.RemoveInterval(5, 1, 1000);
    EXPECT_TRUE(table.Devices().empty());
    table.AddInterval(5, 1, 1000);
    table.RemoveInterval(5, 1, 999);
    table.RemoveInterval(5, 2, 1000);
    table.RemoveInterval(6, 1, 1000);
    ASSERT_EQ(Reg(table, 5, 1).ScanTimes.size(), 1u);
    EXPECT_EQ(Reg(table, 5, 1).ScanTimes[0].TagCount, 1);
    EXPECT_EQ(Reg(table, 5, 1).MinScanTime, 1000);
}

} // namespace
} // namespace korvinta
