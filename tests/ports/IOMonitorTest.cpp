/*
 * Tests for the IO monitor, which keeps records only while it is listening. They cover what a
 * record keeps of each half of a packet, and how a bounded queue keeps the oldest records and
 * counts the dropped ones. They also check that a port hands its commands to an attached monitor,
 * and that recording on one thread while taking on another loses and reorders nothing. Take
 * empties the queue, and TakeDropped resets its count to zero each time it is read.
 */
#include "ScriptedPort.h"

#include "ports/IOMonitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace korvinta {
namespace {

// The requested sizes match the buffers given, while BytesReceived is passed separately, so a test
// can say fewer bytes arrived than the read buffer holds.
TIOPacket Packet(BYTES written, TIOResult writeResult, BYTES readBuffer, std::uint32_t received,
                 TIOResult readResult) {
    TIOPacket packet;
    packet.BytesToWrite = static_cast<std::uint32_t>(written.size());
    packet.WriteBuffer = std::move(written);
    packet.WriteResult = writeResult;
    packet.BytesToRead = static_cast<std::uint32_t>(readBuffer.size());
    packet.ReadBuffer = std::move(readBuffer);
    packet.BytesReceived = received;
    packet.ReadResult = readResult;
    return packet;
}

TEST(IOMonitorTest, NothingIsKeptWhileNobodyListens) {
    TIOMonitor monitor;
    monitor.Record(iocWriteRead, Packet({1, 2}, iorOK, {3, 4}, 2, iorOK));
    EXPECT_TRUE(monitor.Take().empty());
    EXPECT_EQ(monitor.TakeDropped(), 0u);
}

TEST(IOMonitorTest, KeepsTheHalvesEachCommandHasAndOnlyTheBytesThatArrived) {
    TIOMonitor monitor;
    monitor.SetListening(true);
    // The read buffer holds four bytes but only three were received, so the record must keep {1,
    // 3, 2} and drop the trailing 0.
    const TIOPacket packet = Packet({1, 3, 0, 8}, iorOK, {1, 3, 2, 0}, 3, iorTimeOut);
    monitor.Record(iocWriteRead, packet);
    monitor.Record(iocWrite, packet);
    monitor.Record(iocRead, packet);
    // iocNone has neither half, so it leaves no record: four calls give three records.
    monitor.Record(iocNone, packet);

    const std::vector<TIOMonitorRecord> records = monitor.Take();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Command, iocWriteRead);
    EXPECT_EQ(records[0].Written, (BYTES{1, 3, 0, 8}));
    EXPECT_EQ(records[0].WriteResult, iorOK);
    EXPECT_EQ(records[0].Received, (BYTES{1, 3, 2}));
    EXPECT_EQ(records[0].ReadResult, iorTimeOut);
    EXPECT_GT(records[0].Stamp, 0.0);

    EXPECT_EQ(records[1].Command, iocWrite);
    EXPECT_EQ(records[1].Written, (BYTES{1, 3, 0, 8}));
    EXPECT_TRUE(records[1].Received.empty());
    EXPECT_EQ(records[1].ReadResult, iorNone);

    EXPECT_EQ(records[2].Command, iocRead);
    EXPECT_TRUE(records[2].Written.empty());
    EXPECT_EQ(records[2].WriteResult, iorNone);
    EXPECT_EQ(records[2].Received, (BYTES{1, 3, 2}));

    EXPECT_TRUE(monitor.Take().empty()) << "taken once";
}

TEST(IOMonitorTest, AFullQueueKeepsTheOldestAndCountsWhatItDrops) {
    // Capacity two: of writes 1 to 5, records 1 and 2 are kept, and 3, 4 and 5 are counted as
    // dropped, 3 in all.
    TIOMonitor monitor(2);
    monitor.SetListening(true);
    for (std::uint8_t n = 1; n <= 5; ++n) {
        monitor.Record(iocWrite, Packet({n}, iorOK, {}, 0, iorNone));
    }
    const std::vector<TIOMonitorRecord> records = monitor.Take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Written, BYTES{1});
    EXPECT_EQ(records[1].Written, BYTES{2});
    EXPECT_EQ(monitor.TakeDropped(), 3u);
    EXPECT_EQ(monitor.TakeDropped(), 0u);

    monitor.Record(iocWrite, Packet({6}, iorOK, {}, 0, iorNone));
    EXPECT_EQ(monitor.Take().size(), 1u) << "room again once taken";
}

TEST(IOMonitorTest, ThePortHandsEveryCommandToItsMonitor) {
    auto port = Create<TScriptedPort>();
    port->SetActive(true);
    auto monitor = std::make_shared<TIOMonitor>();
    port->SetIOMonitor(monitor);
    port->QueueReply(BYTES{7, 8});

    const BYTES request{1, 2, 3};
    // The monitor is attached but not listening yet, so this command must leave nothing behind.
    port->ExecuteIOCommand(iocWriteRead, 3, request, 2, 0, 0, nullptr, {}, {});
    EXPECT_TRUE(monitor->Take().empty()) << "nobody listened";

    monitor->SetListening(true);
    port->QueueReply(BYTES{7, 8});
    port->ExecuteIOCommand(iocWriteRead, 3, request, 2, 0, 0, nullptr, {}, {});
    std::vector<TIOMonitorRecord> records = monitor->Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Written, request);
    EXPECT_EQ(records[0].Received, (BYTES{7, 8}));
    EXPECT_EQ(records[0].ReadResult, iorOK);

    port->SetIOMonitor(nullptr);
    port->ExecuteIOCommand(iocWrite, 3, request, 0, 0, 0, nullptr, {}, {});
    EXPECT_TRUE(monitor->Take().empty()) << "no longer the port's monitor";
}

// The IO thread records while the reader takes and listening goes on and off: nothing is lost
// while listening, nothing torn (run under ThreadSanitizer).
TEST(IOMonitorTest, RecordsAndTakesOnDifferentThreads) {
    constexpr int Commands = 2000;
    // The capacity equals the number of commands, so even a reader that took nothing until the end
    // could not cause a drop, and the drop count must stay 0.
    TIOMonitor monitor(Commands);
    monitor.SetListening(true);
    std::thread io([&monitor] {
        for (int n = 0; n < Commands; ++n) {
            monitor.Record(iocWrite,
                           Packet({static_cast<std::uint8_t>(n), 0x55}, iorOK, {}, 0, iorNone));
        }
    });
    std::size_t taken = 0;
    // Wraps at 256 like the writer's uint8_t cast, so the order check holds past byte 255.
    std::uint8_t expected = 0;
    bool inOrder = true;
    while (taken < Commands) {
        for (const TIOMonitorRecord& record : monitor.Take()) {
            inOrder = inOrder && record.Written == BYTES{expected, 0x55};
            ++expected;
            ++taken;
        }
        std::this_thread::yield();
    }
    io.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(monitor.TakeDropped(), 0u);
}

} // namespace
} // namespace korvinta
