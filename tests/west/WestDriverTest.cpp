/*
 * Drives TWestASCIIDriver through a scripted port and checks the exact text it sends, the reply
 * length and delay it asks for, and how each reply maps to a TProtocolIOResult. A read is one
 * request answered by an 11-byte reply. A write is a send command whose echo must match, followed
 * by an execute command whose reply is checked for a refusal. Station and parameter ranges and the
 * value's encoding are checked before any traffic. A numeric tag bound to the driver goes through
 * the same read and write paths.
 */
#include "west/WestTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvinta {
namespace {

// A driver with its threads on a scripted, open port. Nothing is registered for scanning, so
// only the test's reads and writes reach the port.
struct TBench {
    // The port must be active and attached before any read or write; later tests undo one of these
    // steps to get ioDriverError or ioNullDriver.
    TBench() {
        port->SetActive(true);
        driver->SetCommunicationPort(port.get());
    }
    // Returns the result the driver reported to the sink for this station and parameter.
    TProtocolIOResult Read(std::int32_t station, std::int32_t address) {
        driver->Read(sink.Rec(station, address));
        return sink.Result;
    }
    TProtocolIOResult Write(std::int32_t station, std::int32_t address, TArrayOfDouble values) {
        driver->Write(sink.Rec(station, address), values);
        return sink.Result;
    }

    TOwned<TScriptedPort> port = Create<TScriptedPort>(nullptr);
    TOwned<TWestASCIIDriver> driver = Create<TWestASCIIDriver>(nullptr);
    TResultSink sink;
};

struct TReadCase {
    const char* Name;
    std::string Reply;
    TProtocolIOResult Result;
    double Value;
};

TEST(WestDriverRead, RepliesToReadingParameter1OfController5) {
    const TReadCase cases[] = {
        {"long, accepted", "L05M02501A*", ioOk, 25.0},
        {"long, refused", "L05M02501N*", ioIllegalFunction, 0},
        {"long, no value", "L05M<?\?>1A*", ioIllegalValue, 0},
        {"long, refused without value", "L05M<?\?>1N*", ioIllegalFunction, 0},
        {"negative, one decimal", "L05M12346A*", ioOk, -123.4},
        {"negative, three decimals", "L05M00018A*", ioOk, -0.001},
        {"short, accepted", "L5M02501A*\r", ioOk, 25.0},
        {"short, refused", "L5M02501N*\r", ioIllegalFunction, 0},
        {"short, no value", "L5M<?\?>1A*\r", ioIllegalValue, 0},
        {"other controller", "L06M02501A*", ioCommError, 0},
        {"other parameter", "L05S02501A*", ioCommError, 0},
        {"short, other controller", "L6M02501A*\r", ioCommError, 0},
        {"not a digit", "L05M02x01A*", ioCommError, 0},
        {"code 4", "L05M02504A*", ioCommError, 0},
        {"code 9", "L05M02509A*", ioCommError, 0},
        {"neither A nor N", "L05M02501X*", ioCommError, 0},
        {"no end mark", "L05M02501A#", ioCommError, 0},
        {"no start mark", "K05M02501A*", ioCommError, 0},
        {"short reply only", "L5M02501A*", ioTimeOut, 0},
        {"silence", "", ioTimeOut, 0},
    };
    // A fresh bench per case, so no queued reply or recorded command from an earlier case is left
    // on the port.
    for (const TReadCase& c : cases) {
        TBench bench;
        bench.port->QueueReply(c.Reply);
        EXPECT_EQ(bench.Read(5, 1), c.Result) << c.Name;
        ASSERT_EQ(bench.sink.Values.size(), 1u) << c.Name;
        EXPECT_DOUBLE_EQ(bench.sink.Values[0], c.Value) << c.Name;
        const auto commands = bench.port->Commands();
        ASSERT_EQ(commands.size(), 1u) << c.Name;
        EXPECT_EQ(commands[0].WrittenText(), "L05M?*");
        // The driver asks for 11 bytes, the length of both reply forms, with a delay of 5 for
        // reads against 10 for writes below.
        EXPECT_EQ(commands[0].BytesToRead, 11u);
        EXPECT_EQ(commands[0].Delay, 5u);
    }
}

TEST(WestDriverRead, EveryParameterIsAskedByItsIdentifier) {
    TBench bench;
    // Reuses one bench across every parameter index. Each request must carry that parameter's
    // identifier, and the reply must echo the same identifier to be accepted.
    for (std::int32_t index = 0; index < WestParameterCount; ++index) {
        const char id = WestParameters[static_cast<std::size_t>(index)].Identifier;
        bench.port->QueueReply(std::string("L42") + id + "00120A*");
        EXPECT_EQ(bench.Read(42, index), ioOk) << index;
        EXPECT_DOUBLE_EQ(bench.sink.Values.at(0), 12) << index;
        EXPECT_EQ(bench.port->WrittenText().back(), std::string("L42") + id + "?*");
    }
}

struct TWriteCase {
    const char* Name;
    std::int32_t Address;
    double Value;
    std::vector<std::string> Replies;
    std::vector<std::string> Written;
    TProtocolIOResult Result;
};

TEST(WestDriverWrite, SendThenExecute) {
    // Accepted as the execute reply because neither byte 8 nor byte 9, counted from zero, is 'N'.
    const std::string executed = "L05S12502A*";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A write sends '#' plus the encoded value, expects the value echoed followed by 'I', then
    // sends execute. For example 12.5 with automatic decimals encodes as digits 1250 with code 2,
    // giving "L05S#12502*". A value that cannot be encoded with the parameter's decimals is
    // refused as ioIllegalValue with nothing sent.
    const TWriteCase cases[] = {
        {"12.5, automatic", 0, 12.5, {"L05S12502I*", executed}, {"L05S#12502*", "L05SI*"}, ioOk},
        {"-3.7, automatic", 0, -3.7, {"L05S37008I*", executed}, {"L05S#37008*", "L05SI*"}, ioOk},
        {"0, automatic", 0, 0, {"L05S00003I*", executed}, {"L05S#00003*", "L05SI*"}, ioOk},
        {"250, one decimal", 9, 250, {"L05N25001I*", executed}, {"L05N#25001*", "L05NI*"}, ioOk},
        {"99.99, two decimals",
         18,
         99.99,
         {"L05D99992I*", executed},
         {"L05D#99992*", "L05DI*"},
         ioOk},
        {"4.6, no decimals", 3, 4.6, {"L05L00050I*", executed}, {"L05L#00050*", "L05LI*"}, ioOk},
        {"9.9996, automatic",
         0,
         9.9996,
         {"L05S10002I*", executed},
         {"L05S#10002*", "L05SI*"},
         ioOk},
        {"150, two decimals", 18, 150, {}, {}, ioIllegalValue},
        {"2500, one decimal", 9, 2500, {}, {}, ioIllegalValue},
        {"10000", 0, 10000, {}, {}, ioIllegalValue},
        {"-10000", 0, -10000, {}, {}, ioIllegalValue},
        {"9999.6 rounds to five digits", 0, 9999.6, {}, {}, ioIllegalValue},
        {"NaN", 0, nan, {}, {}, ioIllegalValue},
        {"send echoed with other digits", 0, 12.5, {"L05S12501I*"}, {"L05S#12502*"}, ioCommError},
        {"send echoed without I", 0, 12.5, {"L05S12502A*"}, {"L05S#12502*"}, ioCommError},
        {"send unanswered", 0, 12.5, {}, {"L05S#12502*"}, ioTimeOut},
        {"execute refused at byte 8",
         0,
         12.5,
         {"L05S12502I*", "L05S1250N2*"},
         {"L05S#12502*", "L05SI*"},
         ioIllegalFunction},
        {"execute refused at byte 9",
         0,
         12.5,
         {"L05S12502I*", "L05S12502N*"},
         {"L05S#12502*", "L05SI*"},
         ioIllegalFunction},
        {"execute unanswered", 0, 12.5, {"L05S12502I*"}, {"L05S#12502*", "L05SI*"}, ioTimeOut},
    };
    for (const TWriteCase& c : cases) {
        TBench bench;
        for (const std::string& reply : c.Replies) {
            bench.port->QueueReply(reply);
        }
        // The written list also shows where the exchange stopped: a wrong or missing echo leaves
        // only the send, so execute never follows it.
        EXPECT_EQ(bench.Write(5, c.Address, {c.Value}), c.Result) << c.Name;
        EXPECT_EQ(bench.port->WrittenText(), c.Written) << c.Name;
        for (const auto& command : bench.port->Commands()) {
            EXPECT_EQ(command.BytesToRead, 11u) << c.Name;
            EXPECT_EQ(command.Delay, 10u) << c.Name;
        }
    }
}

TEST(WestDriverWrite, NothingToWriteIsAnIllegalValueWithoutTraffic) {
    TBench bench;
    EXPECT_EQ(bench.Write(5, 0, {}), ioIllegalValue);
    EXPECT_TRUE(bench.port->Commands().empty());
}

TEST(WestDriver, AddressesOutsideTheTablesSendNothing) {
    struct TCase {
        std::int32_t Station;
        std::int32_t Address;
        TProtocolIOResult Result;
    };
    // Stations 0, 100 and -5 are illegal stations, and parameters -1 and 28 illegal registers.
    // Station 0 with parameter 28 gives the station error, so the station is checked first.
    const TCase cases[] = {
        {0, 1, ioIllegalStationAddress},  {100, 1, ioIllegalStationAddress},
        {-5, 1, ioIllegalStationAddress}, {5, -1, ioIllegalRegAddress},
        {5, 28, ioIllegalRegAddress},     {0, 28, ioIllegalStationAddress},
    };
    TBench bench;
    for (const TCase& c : cases) {
        EXPECT_EQ(bench.Read(c.Station, c.Address), c.Result) << c.Station << "/" << c.Address;
        EXPECT_TRUE(bench.sink.Values.empty());
        EXPECT_EQ(bench.Write(c.Station, c.Address, {1}), c.Result)
            << c.Station << "/" << c.Address;
    }
    EXPECT_TRUE(bench.port->Commands().empty());
}

TEST(WestDriver, Station99ReachesTheCallerAsOutOfBoundsAndLeavesTheDriverUsable) {
    TBench bench;
    for (bool write : {false, true}) {
        try {
            // Station 99 is not refused as an illegal station, but encoding it throws
            // out_of_range, as the address field tests show. The exception escapes Read and Write
            // before the sink or the port is reached, and a later read still works.
            write ? bench.Write(99, 1, {1}) : bench.Read(99, 1);
            ADD_FAILURE() << "station 99 was accepted";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "Out of bounds!");
        }
    }
    EXPECT_EQ(bench.sink.Calls, 0);
    EXPECT_TRUE(bench.port->Commands().empty());

    bench.port->QueueReply("L05M02501A*");
    EXPECT_EQ(bench.Read(5, 1), ioOk);
}

TEST(WestDriver, ClosedPortRunsNothing) {
    TBench bench;
    bench.port->SetActive(false);
    bench.port->QueueReply("L05M02501A*");
    EXPECT_EQ(bench.Read(5, 1), ioDriverError);
    EXPECT_EQ(bench.Write(5, 0, {12.5}), ioDriverError);
    EXPECT_TRUE(bench.port->Commands().empty());
}

TEST(WestDriver, NoPortIsANullDriver) {
    TBench bench;
    bench.driver->SetCommunicationPort(nullptr);
    EXPECT_EQ(bench.Read(5, 1), ioNullDriver);
    EXPECT_EQ(bench.Write(5, 0, {12.5}), ioNullDriver);
    // The value is encoded before the port is consulted, so an unencodable value gives
    // ioIllegalValue even without a port.
    EXPECT_EQ(bench.Write(5, 0, {10000}), ioIllegalValue); // refused before the port is asked
}

TEST(WestDriver, FailedWriteHalfIsADriverError) {
    for (TIOResult outcome : {iorPortError, iorNotReady}) {
        TBench bench;
        bench.port->WriteOutcome = outcome;
        bench.port->QueueReply("L05M02501A*");
        EXPECT_EQ(bench.Read(5, 1), ioDriverError);
        bench.port->QueueReply("L05S12502I*");
        EXPECT_EQ(bench.Write(5, 0, {12.5}), ioDriverError);
        // The count is the read request plus the send, so the port records a write even when it
        // reports a failure.
        EXPECT_EQ(bench.port->WrittenText().size(), 2u); // no execute after the failed send
    }
}

TEST(WestDriver, ItemsAre32BitsOfAnyType) {
    TBench bench;
    for (TTagType type : {pttDefault, pttWord, pttDouble}) {
        TTagType itemType = type;
        // The item type is passed by reference and must come back unchanged.
        EXPECT_EQ(bench.driver->ProtocolItemBits(nullptr, false, itemType), 32);
        EXPECT_EQ(bench.driver->ProtocolItemBits(nullptr, true, itemType), 32);
        EXPECT_EQ(itemType, type);
    }
    EXPECT_TRUE(bench.driver->TagBuilderAvailable());
    EXPECT_TRUE(bench.driver->ReadSomethingAlways());
}

TEST(WestDriver, NumericTagReadsAndWritesThroughIt) {
    TBench bench;
    // Auto read and write are off, so only the explicit Read and Write calls below reach the
    // driver.
    auto tag = Create<TPLCTagNumber>(nullptr);
    tag->SetAutoRead(false);
    tag->SetAutoWrite(false);
    tag->SetPLCStation(5);
    tag->SetMemAddress(1);
    tag->SetProtocolDriver(bench.driver.get());

    // Digits 1234 with code 6, meaning negative with one decimal, give the expected -123.4.
    bench.port->QueueReply("L05M12346A*");
    tag->Read();
    EXPECT_EQ(tag->LastSyncReadStatus(), ioOk);
    EXPECT_DOUBLE_EQ(tag->Value(), -123.4);

    tag->SetMemAddress(0);
    tag->SetValue(12.5);
    bench.port->QueueReply("L05S12502I*");
    bench.port->QueueReply("L05S12502A*");
    tag->Write();
    EXPECT_EQ(tag->LastSyncWriteStatus(), ioOk);
    EXPECT_EQ(bench.port->WrittenText(),
              (std::vector<std::string>{"L05M?*", "L05S#12502*", "L05SI*"}));
}

} // namespace
} // namespace korvinta
