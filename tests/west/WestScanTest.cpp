/*
 * Tests the West driver's tag bookkeeping, reads, writes and scan steps on a scripted port. Apart
 * from the last test, no scan thread runs: the fixture queues device replies, calls
 * LockedScanStep, Read or Write itself, then inspects the port's command record and the driver's
 * cached entries. Tags register parameters with refresh intervals, and a device entry lives while
 * any of its intervals is in use. When parameters 0 to 3 of one controller are due together, they
 * are fetched as a two-part scan table under one port lock; other parameters are read one command
 * each. The last test lets the driver's own thread scan, waiting on ServeUntil.
 */
#include "west/WestTestSupport.h"

#include "drivers/TestTag.h"
#include "platform/Exception.h"
#include "platform/ServeMainThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace korvinta {
namespace {

// A driver without threads on a scripted, open port: the test runs every scan step itself.
class WestScanTest : public ::testing::Test {
protected:
    // Read-something-always is off, so a step with nothing due sends nothing.
    WestScanTest() {
        port->SetActive(true);
        driver->SetCommunicationPort(port.get());
        driver->SetReadSomethingAlways(false);
    }

    // Returns needSleep as the step left it; callers pass 0 or -1 to see whether the step sets it.
    std::int32_t Step(std::int32_t needSleep = 0) {
        driver->LockedScanStep(nullptr, needSleep);
        return needSleep;
    }
    // The default refresh of 60000 keeps a freshly read tag from falling due again during a test.
    TOwned<TPLCTagNumber> Tag(std::uint32_t station, std::uint32_t address,
                              TRefreshTime refreshTime = 60000) {
        return ScannedTag(*driver, station, address, refreshTime);
    }
    // A scan table arrives in two reads: the header, then the rest.
    void ScriptTable(const std::string& header, const std::string& rest) {
        port->QueueReply(header);
        port->QueueReply(rest);
    }

    TOwned<TScriptedPort> port = Create<TScriptedPort>(nullptr);
    TOwned<TWestDriverProbe> driver = QuietDriver();
    TResultSink sink;
};

TEST_F(WestScanTest, StepWithoutTagsSleepsAndSendsNothing) {
    // With or without read-something-always, a driver with no tags rests and sends nothing.
    for (bool always : {false, true}) {
        driver->SetReadSomethingAlways(always);
        EXPECT_EQ(Step(0), 1);
        EXPECT_EQ(Step(-1), 1);
    }
    EXPECT_TRUE(port->Commands().empty());
}

// Two tags on one parameter with different intervals: the entry stays until the last of them goes.
TEST_F(WestScanTest, DeviceLivesWhileOneOfItsIntervalsIsUsed) {
    auto slow = Tag(5, 1, 1000);
    auto fast = Tag(5, 1, 500);
    EXPECT_TRUE(slow->IsScanValid());
    EXPECT_TRUE(Known(*driver, 5, 1));
    fast.reset();
    EXPECT_TRUE(Known(*driver, 5, 1));
    slow.reset();
    EXPECT_FALSE(Known(*driver, 5, 1));
    EXPECT_EQ(driver->TagCount(), 0);
}

// Station 0, station 100 and parameter 28 are accepted as tags but never scanned.
TEST_F(WestScanTest, TagsOutsideTheTableAreRegisteredButNotScanned) {
    auto station0 = Tag(0, 1);
    auto station100 = Tag(100, 1);
    auto parameter28 = Tag(5, 28);
    for (TPLCTagNumber* tag : {station0.get(), station100.get(), parameter28.get()}) {
        EXPECT_TRUE(driver->HasTag(tag));
        EXPECT_FALSE(tag->IsScanValid());
    }
    EXPECT_FALSE(Known(*driver, 5, 28));
    EXPECT_EQ(Step(), 1);
    EXPECT_TRUE(port->Commands().empty());
}

// The refused second registration must add no interval, or the entry would outlive the tag.
TEST_F(WestScanTest, SecondRegistrationIsRefusedAndCountsNothing) {
    auto tag = Tag(5, 1);
    try {
        driver->RegisterTag(tag.get());
        ADD_FAILURE() << "registered twice";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "This Tag already linked with this protocol driver!");
    }
    tag.reset();
    EXPECT_FALSE(Known(*driver, 5, 1)); // its one interval is gone with it
}

// The stranger has the same station and address as a registered tag, so unregistering it must not
// drop the registered tag's interval.
TEST_F(WestScanTest, UnregisteringATagThatIsNotRegisteredLeavesTheOthersIntervals) {
    auto registered = Tag(5, 1, 1000);
    auto stranger = Create<TPLCTagNumber>(nullptr);
    stranger->SetAutoRead(false);
    stranger->SetPLCStation(5);
    stranger->SetMemAddress(1);
    driver->UnregisterTag(stranger.get());
    EXPECT_TRUE(Known(*driver, 5, 1));
    registered.reset();
    EXPECT_FALSE(Known(*driver, 5, 1));
}

// Registering and unregistering a non-numeric tag both throw and leave it unregistered.
TEST_F(WestScanTest, OnlyNumericTagsAreTaken) {
    TTestTag other;
    for (bool attach : {true, false}) {
        try {
            attach ? driver->RegisterTag(&other) : driver->UnregisterTag(&other);
            ADD_FAILURE() << "a foreign tag was taken";
        } catch (const Exception& error) {
            EXPECT_STREQ(error.what(), "This driver supports only TPLCTagNumber. TPLCBlock and "
                                       "TPLCString aren't supported!");
        }
    }
    EXPECT_FALSE(driver->HasTag(&other));
}

TEST_F(WestScanTest, ReadsAndWritesKeepTheTable) {
    auto tag = Tag(5, 0);
    // Automatic decimals follow the last value read: none yet.
    port->QueueReply("L05S00130I*");
    port->QueueReply("L05S00130A*");
    // The write sends the value, gets its echo, then sends the execute and gets the A reply; the
    // cache takes 12.5 although nothing was read.
    driver->Write(sink.Rec(5, 0), {12.5});
    EXPECT_EQ(sink.Result, ioOk);
    TScanReadRec cached = Cached(*driver, 5, 0);
    EXPECT_EQ(cached.Values, TArrayOfDouble{12.5});
    EXPECT_EQ(cached.QueryResult, ioNone); // never read
    EXPECT_GT(cached.ValuesTimestamp, 0);

    // After this read, the same 12.5 is written as 01251 instead of 00130, as the WrittenText
    // check shows.
    port->QueueReply("L05S01251A*");
    driver->Read(sink.Rec(5, 0));
    cached = Cached(*driver, 5, 0);
    EXPECT_EQ(cached.Values, TArrayOfDouble{12.5});
    EXPECT_EQ(cached.QueryResult, ioOk);
    const TDateTime readAt = cached.ValuesTimestamp;

    port->QueueReply("L05S01251I*");
    port->QueueReply("L05S01251A*");
    driver->Write(sink.Rec(5, 0), {12.5});
    driver->Write(sink.Rec(5, 18), {1.5}); // a fixed row keeps its own decimals
    port->QueueReply("L05S01251N*");
    driver->Read(sink.Rec(5, 0));
    EXPECT_EQ(sink.Result, ioIllegalFunction);
    // In order: the first write and its execute, the read, the second write and its execute, the
    // row-18 write that got no reply and so no execute, and the failed read.
    EXPECT_EQ(port->WrittenText(),
              (std::vector<std::string>{"L05S#00130*", "L05SI*", "L05S?*", "L05S#01251*", "L05SI*",
                                        "L05D#01502*", "L05S?*"}));

    cached = Cached(*driver, 5, 0);
    EXPECT_EQ(cached.Values, TArrayOfDouble{12.5}); // a failure keeps the value and its time
    EXPECT_EQ(cached.QueryResult, ioIllegalFunction);
    EXPECT_GE(cached.ValuesTimestamp, readAt);

    // An unregistered station reports values -1, -1, ioUnknownError and timestamp -1.
    const TScanReadRec unknown = Cached(*driver, 6, 0);
    EXPECT_EQ(unknown.Values, (TArrayOfDouble{-1, -1}));
    EXPECT_EQ(unknown.QueryResult, ioUnknownError);
    EXPECT_EQ(unknown.ValuesTimestamp, -1);
}

TEST_F(WestScanTest, TwoDueParametersAmong0To3ComeInOneScanTable) {
    auto setPoint = Tag(5, 0);
    auto processValue = Tag(5, 1);
    ScriptTable("L05]20", ScanFields + "A*");
    EXPECT_EQ(Step(), 1);

    // The table takes two commands: a written request reading 6 bytes, then a read-only
    // continuation of 22, both under the driver's lock.
    const auto commands = port->Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].WrittenText(), "L05]?*");
    EXPECT_EQ(commands[0].BytesToRead, 6u);
    EXPECT_EQ(commands[1].WrittenText(), "");
    EXPECT_EQ(commands[1].BytesToRead, 22u);
    for (const auto& command : commands) {
        EXPECT_EQ(command.Delay, 10u);
        EXPECT_EQ(command.LockedBy, driver->DriverID()); // nobody else between the halves
    }
    EXPECT_EQ(port->LockedBy(), 0u);

    // Only parameters 0 and 1 have tags, but the table carries all four and fills their cache
    // entries too.
    const double expected[] = {20, 25, 500, 1};
    for (std::int32_t index = 0; index < 4; ++index) {
        const TScanReadRec cached = Cached(*driver, 5, index);
        EXPECT_EQ(cached.QueryResult, ioOk) << index;
        EXPECT_EQ(cached.Values, TArrayOfDouble{expected[index]}) << index;
        EXPECT_GT(cached.ValuesTimestamp, 0) << index;
    }

    // Nothing is due for a minute now.
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(port->Commands().size(), 2u);
}

// One scan-table scenario: the queued replies, the expected continuation read size, and the result
// for each of parameters 0 to 3.
struct TTableCase {
    const char* Name;
    std::vector<std::string> Replies;
    std::uint32_t ContinuationRead; // 0: no continuation asked
    std::array<TProtocolIOResult, 4> Results;
};

TEST_F(WestScanTest, ScanTableReplies) {
    constexpr std::array<TProtocolIOResult, 4> allOk{ioOk, ioOk, ioOk, ioOk};
    constexpr std::array<TProtocolIOResult, 4> allFailed{ioCommError, ioCommError, ioCommError,
                                                         ioCommError};
    // Short headers and five fields change the continuation length to 21, 26 or 27 instead of 22;
    // a bad header or silence stops before any continuation.
    const TTableCase cases[] = {
        {"short header",
         {"L5]20" + ScanFields.substr(0, 1), ScanFields.substr(1) + "A*"},
         21,
         allOk},
        {"five fields", {"L05]25", ScanFields.substr(0, 15) + "77770" + "00010A*"}, 27, allOk},
        {"short, five fields",
         {"L5]250", ScanFields.substr(1, 14) + "77770" + "00010A*"},
         26,
         allOk},
        {"no value for one",
         {"L05]20", ScanFields.substr(0, 5) + "<?\?>1" + ScanFields.substr(10) + "A*"},
         22,
         {ioOk, ioIllegalValue, ioOk, ioOk}},
        {"header of another controller", {"L06]20"}, 0, allFailed},
        {"unknown count", {"L05]23"}, 0, allFailed},
        {"silent", {}, 0, {ioTimeOut, ioTimeOut, ioTimeOut, ioTimeOut}},
        {"continuation missing", {"L05]20"}, 22, {ioTimeOut, ioTimeOut, ioTimeOut, ioTimeOut}},
        {"no end", {"L05]20", ScanFields + "AA"}, 22, allFailed},
        {"code 9",
         {"L05]20", ScanFields.substr(0, 14) + "9" + ScanFields.substr(15) + "A*"},
         22,
         allFailed},
    };
    // Tags are made inside the loop and unregister at its end, so each case starts without cached
    // entries; the port is detached before casePort is destroyed.
    for (const TTableCase& c : cases) {
        TOwned<TScriptedPort> casePort = Create<TScriptedPort>(nullptr);
        casePort->SetActive(true);
        driver->SetCommunicationPort(casePort.get());
        auto tag0 = Tag(5, 0);
        auto tag1 = Tag(5, 1);
        for (const std::string& reply : c.Replies) {
            casePort->QueueReply(reply);
        }
        Step();
        const auto commands = casePort->Commands();
        ASSERT_EQ(commands.size(), c.ContinuationRead == 0 ? 1u : 2u) << c.Name;
        if (c.ContinuationRead != 0) {
            EXPECT_EQ(commands[1].BytesToRead, c.ContinuationRead) << c.Name;
        }
        EXPECT_EQ(casePort->LockedBy(), 0u) << c.Name;
        for (std::int32_t index = 0; index < 4; ++index) {
            const TScanReadRec cached = Cached(*driver, 5, index);
            EXPECT_EQ(cached.QueryResult, c.Results[static_cast<std::size_t>(index)])
                << c.Name << " " << index;
            // A failed entry never got a value, so its timestamp stays 0.
            if (cached.QueryResult != ioOk) {
                EXPECT_EQ(cached.ValuesTimestamp, 0) << c.Name << " " << index;
            }
        }
        driver->SetCommunicationPort(nullptr);
    }
}

// Parameter 16 lies outside 0 to 3, and a single due parameter among 0 to 3 gets no table, so each
// is read with its own command.
TEST_F(WestScanTest, SingleDueParametersAreReadOneByOne) {
    auto setPoint = Tag(5, 0);
    auto alarm = Tag(5, 16);
    port->QueueReply("L05S02001A*");
    port->QueueReply("L05C00500A*");
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(port->WrittenText(), (std::vector<std::string>{"L05S?*", "L05C?*"}));
    EXPECT_EQ(Cached(*driver, 5, 16).Values, TArrayOfDouble{50});
}

// A timed-out read keeps the parameter due, so the next step asks again.
TEST_F(WestScanTest, FailedReadStaysDue) {
    auto alarm = Tag(5, 16);
    EXPECT_EQ(Step(), 1); // silence
    EXPECT_EQ(Cached(*driver, 5, 16).QueryResult, ioTimeOut);
    port->QueueReply("L05C00500A*");
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(port->WrittenText(), (std::vector<std::string>{"L05C?*", "L05C?*"}));
    EXPECT_EQ(Cached(*driver, 5, 16).QueryResult, ioOk);
}

// With read-something-always on and nothing due, a step reads the parameter read longest ago and
// leaves needSleep as passed in.
TEST_F(WestScanTest, WithNothingDueTheLongestWaitingParameterIsRead) {
    auto first = Tag(5, 4);
    auto second = Tag(5, 5);
    port->QueueReply("L05G01000A*");
    port->QueueReply("L05H00000A*");
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(Step(), 1); // not due, and not asked to read anyway
    EXPECT_EQ(port->Commands().size(), 2u);
    // Apart by whole milliseconds, so that the next reads leave them waiting unequally long.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

    driver->SetReadSomethingAlways(true);
    port->QueueReply("L05G01000A*");
    EXPECT_EQ(Step(0), 0); // the thread's own value stays
    EXPECT_EQ(port->WrittenText().back(), "L05G?*");
    port->QueueReply("L05H00000A*");
    EXPECT_EQ(Step(0), 0);
    EXPECT_EQ(port->WrittenText().back(), "L05H?*"); // now the one read longer ago
}

// Station 99 is scan-valid, yet it is refused with ioIllegalStationAddress before any traffic, and
// the next step still reads station 5.
TEST_F(WestScanTest, Station99IsRefusedWithoutStoppingTheScan) {
    auto unreachable = Tag(99, 1);
    EXPECT_TRUE(unreachable->IsScanValid());
    driver->SetReadSomethingAlways(true);
    EXPECT_EQ(Step(0), 1);
    EXPECT_TRUE(port->Commands().empty());
    EXPECT_EQ(Cached(*driver, 99, 1).QueryResult, ioIllegalStationAddress);

    auto reachable = Tag(5, 7);
    port->QueueReply("L05m00120A*");
    EXPECT_EQ(Step(0), 1);
    EXPECT_EQ(port->WrittenText(), std::vector<std::string>{"L05m?*"});
    EXPECT_EQ(Cached(*driver, 5, 7).QueryResult, ioOk);
}

// Without a port, every due entry records ioNullDriver, table parameters and parameter 16 alike.
TEST_F(WestScanTest, NoPortIsRecordedAsANullDriver) {
    auto tag0 = Tag(5, 0);
    auto tag1 = Tag(5, 1);
    auto alarm = Tag(5, 16);
    driver->SetCommunicationPort(nullptr);
    EXPECT_EQ(Step(), 1);
    for (std::int32_t index : {0, 1, 2, 3, 16}) {
        EXPECT_EQ(Cached(*driver, 5, index).QueryResult, ioNullDriver) << index;
    }
}

// The driver's own scan thread, with the test registering tags and reading the cache meanwhile.
TEST(WestScanThread, ScansRegisteredParametersOnItsOwn) {
    TOwned<TScriptedPort> port = Create<TScriptedPort>(nullptr);
    port->SetActive(true);
    TOwned<TWestDriverProbe> driver = Create<TWestDriverProbe>(nullptr);
    driver->SetReadSomethingAlways(false);
    // Both are due before the port comes, so the first exchange is the scan table.
    auto tag0 = ScannedTag(*driver, 5, 0, 60000);
    auto tag1 = ScannedTag(*driver, 5, 1, 60000);
    port->QueueReply("L05]20");
    port->QueueReply(ScanFields + "A*");
    driver->SetCommunicationPort(port.get());

    // ServeUntil serves the main thread until parameter 1's read succeeds; the one table fills
    // both tags.
    EXPECT_TRUE(ServeUntil([&] { return Cached(*driver, 5, 1).QueryResult == ioOk; }));
    EXPECT_EQ(Cached(*driver, 5, 0).Values, TArrayOfDouble{20});
    EXPECT_EQ(Cached(*driver, 5, 1).Values, TArrayOfDouble{25});
    EXPECT_EQ(port->WrittenText(), (std::vector<std::string>{"L05]?*", ""}));
    tag0.reset();
    tag1.reset();
    // The driver is destroyed before the check and must leave the port unlocked.
    driver.reset();
    EXPECT_EQ(port->LockedBy(), 0u);
}

} // namespace
} // namespace korvinta
