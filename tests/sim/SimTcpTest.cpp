// korvinta-sim over TCP (--listen) and with line timing on its pseudo-terminal, driven as a
// separate process.

#include "sim/LineClient.h"
#include "sim/SimProcess.h"

#include "modbus/Framed.h"
#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;
using Bytes = LineClient::Bytes;
using TcpClock = std::chrono::steady_clock;

// A Modbus TCP read of one holding register for unit 1.
Bytes MbapRead(std::uint16_t transaction, std::uint16_t reg) {
    return {static_cast<std::uint8_t>(transaction >> 8),
            static_cast<std::uint8_t>(transaction & 0xFF),
            0,
            0,
            0,
            6,
            1,
            3,
            static_cast<std::uint8_t>(reg >> 8),
            static_cast<std::uint8_t>(reg & 0xFF),
            0,
            1};
}

Bytes MbapReply(std::uint16_t transaction, std::uint16_t value) {
    return {static_cast<std::uint8_t>(transaction >> 8),
            static_cast<std::uint8_t>(transaction & 0xFF),
            0,
            0,
            0,
            5,
            1,
            3,
            2,
            static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value & 0xFF)};
}

constexpr std::size_t MbapReplySize = 11;

class SimTcpTest : public ::testing::Test {
protected:
    void Listen(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--listen", "0", "--speed", "0"});
        ASSERT_TRUE(sim_.Start(arguments));
        ASSERT_EQ(sim_.ListenHost(), "127.0.0.1");
        ASSERT_GT(sim_.ListenPort(), 0u);
    }
    std::unique_ptr<LineClient> Connect() {
        auto client =
            std::make_unique<LineClient>(LineClient::TcpAddress{"127.0.0.1", sim_.ListenPort()});
        EXPECT_TRUE(client->IsOpen());
        return client;
    }

    TempFolder folder_;
    SimProcess sim_;
};

TEST_F(SimTcpTest, ModbusTcpServesSeveralClientsAtOnceEachItsOwnReplies) {
    Listen({});
    std::array<std::unique_ptr<LineClient>, 3> clients;
    for (auto& client : clients) {
        client = Connect();
    }
    // All requests are out before any reply is read; each client gets its own transaction back.
    const std::array<std::uint16_t, 3> registers{8, 10, 14};
    for (std::size_t index = 0; index < clients.size(); ++index) {
        ASSERT_TRUE(clients[index]->Write(
            MbapRead(static_cast<std::uint16_t>(0x100 + index), registers[index])));
    }
    const std::array<std::uint16_t, 3> values{3, 25, 60};
    for (std::size_t index = 0; index < clients.size(); ++index) {
        EXPECT_EQ(clients[index]->Read(MbapReplySize + 1, 500ms),
                  MbapReply(static_cast<std::uint16_t>(0x100 + index), values[index]))
            << "client " << index;
    }
}

TEST_F(SimTcpTest, AClientGoingAwayMidFrameLeavesTheOthersServed) {
    Listen({});
    {
        const auto leaving = Connect();
        const Bytes request = MbapRead(1, 8);
        const Bytes half(request.begin(), request.begin() + 5);
        ASSERT_TRUE(leaving->Write(half));
    }
    const auto staying = Connect();
    ASSERT_TRUE(staying->Write(MbapRead(2, 8)));
    EXPECT_EQ(staying->Read(MbapReplySize, 5s), MbapReply(2, 3));
}

TEST_F(SimTcpTest, CommandsWorkAsOnThePseudoTerminal) {
    Listen({});
    const auto client = Connect();
    ASSERT_EQ(sim_.Command("set 10 30"), "ok");
    ASSERT_TRUE(client->Write(MbapRead(1, 10)));
    EXPECT_EQ(client->Read(MbapReplySize, 5s), MbapReply(1, 30));

    ASSERT_EQ(sim_.Command("silent on"), "ok");
    ASSERT_TRUE(client->Write(MbapRead(2, 10)));
    EXPECT_TRUE(client->Read(MbapReplySize, 300ms).empty());
    ASSERT_EQ(sim_.Command("silent off"), "ok");

    ASSERT_EQ(sim_.Command("garble on"), "ok");
    ASSERT_TRUE(client->Write(MbapRead(3, 10)));
    const Bytes garbled = client->Read(MbapReplySize, 5s);
    ASSERT_EQ(garbled.size(), MbapReplySize);
    EXPECT_NE(garbled[2] << 8 | garbled[3], 0) << "the protocol id is spoiled";
    ASSERT_EQ(sim_.Command("garble off"), "ok");

    ASSERT_EQ(sim_.Command("exception 10 4"), "ok");
    ASSERT_TRUE(client->Write(MbapRead(4, 10)));
    EXPECT_EQ(client->Read(9, 5s), (Bytes{0, 4, 0, 0, 0, 3, 1, 0x83, 4}));

    ASSERT_EQ(sim_.Command("quit"), "ok");
    EXPECT_EQ(sim_.WaitExit(), 0);
}

TEST_F(SimTcpTest, RtuFramingCarriesTheLineBytesAsAGatewayDoes) {
    Listen({"--framing", "rtu"});
    const auto client = Connect();
    EXPECT_EQ(client->Transact({1, 3, 0, 8, 0, 1}, 7), Framed({1, 3, 2, 0, 3}));
    // Other stations stay quiet, as on the line.
    ASSERT_TRUE(client->Write(Framed({2, 3, 0, 8, 0, 1})));
    EXPECT_TRUE(client->Read(7, 300ms).empty());
}

TEST_F(SimTcpTest, ListensOnIpv6Loopback) {
    ASSERT_TRUE(sim_.Start({"--listen", "[::1]:0", "--speed", "0"}));
    EXPECT_EQ(sim_.ListenHost(), "::1");
    LineClient client(LineClient::TcpAddress{"::1", sim_.ListenPort()});
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(client.Write(MbapRead(9, 8)));
    EXPECT_EQ(client.Read(MbapReplySize, 5s), MbapReply(9, 3));
}

TEST_F(SimTcpTest, AnAddressInUseIsAFailureWithTheReason) {
    Listen({});
    SimProcess second;
    const std::string errors = (folder_.Path() / "stderr.txt").string();
    EXPECT_FALSE(
        second.Start({"--listen", "127.0.0.1:" + std::to_string(sim_.ListenPort())}, errors));
    EXPECT_EQ(second.WaitExit(), 1);
    EXPECT_NE(ReadFileText(errors).find("Address already in use"), std::string::npos)
        << ReadFileText(errors);
}

TEST(SimLineTiming, RepliesTrickleAtTheLineSpeedAfterTheGap) {
    TempFolder folder;
    SimProcess sim;
    const std::string link = (folder.Path() / "ttyV0").string();
    ASSERT_TRUE(sim.Start({"--link", link, "--speed", "0", "--baud", "1200", "--line-timing"}));
    LineClient line(link);
    ASSERT_TRUE(line.Write(Framed({1, 3, 0, 8, 0, 1})));
    const TcpClock::time_point sent = TcpClock::now();
    const Bytes first = line.Read(1, 5s);
    const TcpClock::time_point firstAt = TcpClock::now();
    const Bytes rest = line.Read(6, 5s);
    const TcpClock::time_point lastAt = TcpClock::now();
    ASSERT_EQ(first.size() + rest.size(), 7u);
    // Lower bounds only: 8 characters and the gap of 3.5 at 1200 baud are 96 ms; the six
    // characters after the first 50 ms.
    EXPECT_GE(firstAt - sent, 90ms);
    EXPECT_GE(lastAt - firstAt, 45ms);
}

} // namespace
} // namespace korvinta::test
