/*
 * Tests the TCP port driver against loopback servers whose handler decides how each connection
 * behaves: echoing, staying silent, answering late or closing part way. The fixture opens with a
 * 200 ms timeout and counts the port's disconnected and opened events, which are checked after
 * serving the main thread. The tests cover IPv4 and IPv6 exchanges, connect failures that keep the
 * system's error, a rejected port number, timeouts that keep the link, discarding of stale
 * replies, and losing and regaining the server.
 */
#include "LoopbackServer.h"
#include "platform/ServeMainThread.h"

#include "platform/Exception.h"
#include "ports/TcpPort.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>
#include <future>

namespace korvinta {
namespace {

using namespace std::chrono_literals;

// Answers every byte with the same byte, until the peer closes.
void Echo(int fd) {
    // Byte at a time, so the echo follows any request length; the loop ends when either receive or
    // send fails.
    std::uint8_t byte = 0;
    while (ReceiveAll(fd, &byte, 1) && SendAll(fd, &byte, 1)) {
    }
}

// Reads requests and never answers them.
void Silent(int fd) {
    // Drains requests so writes succeed while no reply ever comes.
    std::uint8_t byte = 0;
    while (ReceiveAll(fd, &byte, 1)) {
    }
}

// Counts the port's lost and opened events, which run on the main thread.
class TLinkEvents : public TObject {
public:
    // Plain ints, since these events are only counted on the main thread.
    void Attach(TCommPortDriver& port) {
        port.SetOnCommPortDisconnected(TNotifyEvent::Bind<&TLinkEvents::Lost>(this));
        port.SetOnCommPortOpened(TNotifyEvent::Bind<&TLinkEvents::Opened>(this));
    }
    void Lost(TObject*) { ++lost; }
    void Opened(TObject*) { ++opened; }

    int lost = 0;
    int opened = 0;
};

class TcpPort : public ::testing::Test {
protected:
    void SetUp() override { events_.Attach(*port_); }

    // Sets host, port and a 200 ms timeout, then opens; returns whether the port became active.
    bool Open(const std::string& host, std::uint16_t tcpPort) {
        port_->SetHost(host);
        port_->SetTCPPort(tcpPort);
        port_->SetTimeout(200);
        port_->SetActive(true);
        return port_->Active();
    }

    // Writes the whole request and returns a fresh packet, so results never mix between calls.
    TIOPacket Command(TIOCommandKind cmd, const BYTES& request, std::uint32_t toRead) {
        TIOPacket packet;
        port_->ExecuteIOCommand(cmd, static_cast<std::uint32_t>(request.size()), request, toRead, 0,
                                0, &packet, {}, {});
        return packet;
    }

    TOwned<TTCPPortDriver> port_ = Create<TTCPPortDriver>(nullptr);
    TLinkEvents events_;
};

TEST_F(TcpPort, ExchangesOverIPv4AndIPv6) {
    for (const std::string address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        TLoopbackServer server(Echo, address);
        // An IPv6 literal must be bracketed as a host; Address() is host and port joined by a
        // colon, as in "[::1]:" plus the port.
        const std::string host = address == "::1" ? "[::1]" : address;
        ASSERT_TRUE(Open(host, server.Port())) << port_->LastOSErrorMessage();
        EXPECT_TRUE(port_->Connected());
        EXPECT_EQ(port_->LastOSErrorNumber(), 0);
        EXPECT_EQ(port_->Address(), host + ":" + std::to_string(server.Port()));

        const TIOPacket packet = Command(iocWriteRead, {0x01, 0xFF, 0x00}, 3);
        EXPECT_EQ(packet.WriteResult, iorOK);
        EXPECT_EQ(packet.ReadResult, iorOK);
        EXPECT_EQ(packet.ReadBuffer, (BYTES{0x01, 0xFF, 0x00}));
        port_->SetActive(false);
        EXPECT_FALSE(port_->Connected());
    }
}

TEST_F(TcpPort, ConnectFailuresKeepTheSystemsReason) {
    struct TCase {
        const char* name;
        std::string host;
        std::uint16_t port;
        int error;
        std::string message;
    };
    // Resolver failures keep the getaddrinfo code and text, not an errno.
    const TCase cases[] = {
        {"refused", "127.0.0.1", RefusedPort(), ECONNREFUSED, std::strerror(ECONNREFUSED)},
        {"unresolvable", "no-such-host.invalid", 502, EAI_NONAME, ::gai_strerror(EAI_NONAME)},
        {"no host", "", 502, EINVAL, std::strerror(EINVAL)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Open(c.host, c.port));
        EXPECT_FALSE(port_->Connected());
        EXPECT_EQ(port_->LastOSErrorNumber(), c.error);
        EXPECT_EQ(port_->LastOSErrorMessage(), c.message);
        // A zero Id shows no command was run on the unopened port.
        EXPECT_EQ(Command(iocWriteRead, {1}, 1).Id, 0u) << "a closed port runs nothing";
    }
}

TEST_F(TcpPort, RefusesPortZero) {
    EXPECT_THROW(port_->SetTCPPort(0), Exception);
    // The rejected value leaves the default in place.
    EXPECT_EQ(port_->TCPPort(), TTCPPortDriver::DefaultTCPPort);
}

TEST_F(TcpPort, ServerThatNeverAnswersTimesOutAndStaysConnected) {
    TLoopbackServer server(Silent);
    ASSERT_TRUE(Open("127.0.0.1", server.Port()));
    const TIOPacket packet = Command(iocWriteRead, {1, 2, 3}, 4);
    EXPECT_EQ(packet.WriteResult, iorOK);
    EXPECT_EQ(packet.ReadResult, iorTimeOut);
    EXPECT_EQ(packet.BytesReceived, 0u);
    // A read timeout keeps the link and records no OS error.
    EXPECT_TRUE(port_->Connected());
    EXPECT_EQ(port_->LastOSErrorNumber(), 0);
}

TEST_F(TcpPort, LateReplyIsNeverTakenForTheNextOne) {
    std::promise<void> lateSent;
    TLoopbackServer server([&lateSent](int fd) {
        std::uint8_t request = 0;
        ASSERT_TRUE(ReceiveAll(fd, &request, 1));
        // 400 ms is twice the fixture's 200 ms timeout, so the first command gives up before this
        // byte arrives.
        std::this_thread::sleep_for(400ms); // past the port's reply limit
        const std::uint8_t late = 0xA1;
        SendAll(fd, &late, 1);
        lateSent.set_value();
        Echo(fd);
    });
    ASSERT_TRUE(Open("127.0.0.1", server.Port()));
    EXPECT_EQ(Command(iocWriteRead, {0x01}, 1).ReadResult, iorTimeOut);
    // Waits until the stale 0xA1 is sent, so the next command really has a leftover byte to
    // discard.
    lateSent.get_future().wait();

    const TIOPacket packet = Command(iocWriteRead, {0x02}, 1);
    EXPECT_EQ(packet.ReadResult, iorOK);
    EXPECT_EQ(packet.ReadBuffer, BYTES{0x02});
}

TEST_F(TcpPort, PeerClosingMidReplyIsALostPort) {
    TLoopbackServer server([](int fd) {
        std::uint8_t request = 0;
        const std::uint8_t half[] = {0x01, 0x03};
        if (ReceiveAll(fd, &request, 1)) {
            SendAll(fd, half, sizeof half);
        }
    });
    ASSERT_TRUE(Open("127.0.0.1", server.Port()));
    const TIOPacket packet = Command(iocWriteRead, {0x01}, 5);
    EXPECT_EQ(packet.BytesReceived, 2u);
    // Two of five bytes arrive before the server ends; the port reports a port error, drops the
    // connection but stays active, and raises one lost event.
    EXPECT_EQ(packet.ReadResult, iorPortError);
    EXPECT_FALSE(port_->Connected());
    EXPECT_TRUE(port_->Active()) << "the port stays open and connects again";
    EXPECT_EQ(port_->LastOSErrorNumber(), ECONNRESET);
    EXPECT_TRUE(ServeUntil([this] { return events_.lost == 1; }));

    const TIOPacket whileLost = Command(iocWriteRead, {0x01}, 1);
    // While the link is down the next command fails at the write.
    EXPECT_EQ(whileLost.WriteResult, iorPortError);
}

TEST_F(TcpPort, RestartedServerIsLostThenRestored) {
    auto server = std::make_unique<TLoopbackServer>(Echo);
    const std::uint16_t tcpPort = server->Port();
    ASSERT_TRUE(Open("127.0.0.1", tcpPort));
    EXPECT_EQ(events_.opened, 1);

    // Stops the server so the next write fails and the lost event follows.
    server->Stop();
    EXPECT_EQ(Command(iocWriteRead, {0x07}, 1).WriteResult, iorPortError);
    EXPECT_TRUE(ServeUntil([this] { return events_.lost == 1; }));
    EXPECT_NE(port_->LastOSErrorNumber(), 0);

    // A new server on the same port lets the port reconnect by itself, raising its second opened
    // event.
    server = std::make_unique<TLoopbackServer>(Echo, "127.0.0.1", tcpPort);
    EXPECT_TRUE(ServeUntil([this] { return events_.opened == 2; }));
    EXPECT_TRUE(port_->Connected());
    EXPECT_EQ(port_->LastOSErrorNumber(), 0);
    EXPECT_EQ(Command(iocWriteRead, {0x08}, 1).ReadBuffer, BYTES{0x08});
}

TEST_F(TcpPort, ClosesWhileRetrying) {
    auto server = std::make_unique<TLoopbackServer>(Echo);
    ASSERT_TRUE(Open("127.0.0.1", server->Port()));
    // With the server gone, the command fails and leaves the port retrying its connection.
    server.reset();
    Command(iocWriteRead, {0x07}, 1);
    EXPECT_FALSE(port_->Connected());
    port_->SetActive(false); // ends the retries without waiting for their pause
    EXPECT_FALSE(port_->Active());
}

} // namespace
} // namespace korvinta
