#include "LoopbackServer.h"

#include "ports/Rfc2217Port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace korvinta {
namespace {

// A gateway that takes the COM-PORT option, offers ECHO (which must be refused), reads what the
// client sends up to its line settings, and then echoes the stream as it comes (255 doubled).
void Gateway(int fd, std::promise<BYTES>& negotiation) {
    BYTES will(3);
    if (!ReceiveAll(fd, will.data(), will.size())) {
        return;
    }
    // The offer first, so its refusal comes before the settings however the bytes are split.
    const std::uint8_t answer[] = {0xFF, 0xFB, 0x01, 0xFF, 0xFD, 44};
    SendAll(fd, answer, sizeof answer);
    // The refusal of ECHO, then baud (10 bytes), data size, parity and stop size (7 each).
    BYTES rest(3 + 10 + 7 + 7 + 7);
    if (!ReceiveAll(fd, rest.data(), rest.size())) {
        return;
    }
    will.insert(will.end(), rest.begin(), rest.end());
    negotiation.set_value(will);
    std::uint8_t byte = 0;
    while (ReceiveAll(fd, &byte, 1) && SendAll(fd, &byte, 1)) {
    }
}

TEST(Rfc2217Port, SendsTheLineSettingsAndEscapes255BothWays) {
    std::promise<BYTES> negotiation;
    TLoopbackServer server([&negotiation](int fd) { Gateway(fd, negotiation); });
    TOwned<TRFC2217PortDriver> port = Create<TRFC2217PortDriver>(nullptr);
    port->SetHost("127.0.0.1");
    port->SetTCPPort(server.Port());
    port->SetBaudRate(br9600);
    port->SetDataBits(db7);
    port->SetParidade(spEven);
    port->SetStopBits(sb2);
    port->SetActive(true);
    ASSERT_TRUE(port->Connected()) << port->LastOSErrorMessage();

    const BYTES expected = {
        0xFF, 0xFB, 44,                                          // WILL COM-PORT
        0xFF, 0xFE, 0x01,                                        // DONT ECHO
        0xFF, 0xFA, 44,   1, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0, // 9600 Bd
        0xFF, 0xFA, 44,   2, 7,    0xFF, 0xF0,                   // 7 data bits
        0xFF, 0xFA, 44,   3, 3,    0xFF, 0xF0,                   // even parity
        0xFF, 0xFA, 44,   4, 2,    0xFF, 0xF0,                   // 2 stop bits
    };
    EXPECT_EQ(negotiation.get_future().get(), expected);

    const BYTES request = {0x01, 0xFF, 0x02};
    TIOPacket packet;
    port->ExecuteIOCommand(iocWriteRead, 3, request, 3, 0, 0, &packet, {}, {});
    EXPECT_EQ(packet.ReadResult, iorOK);
    EXPECT_EQ(packet.ReadBuffer, request);
}

TEST(Rfc2217Port, GatewayWithoutTheOptionIsRefused) {
    TLoopbackServer server([](int fd) {
        std::uint8_t byte = 0;
        while (ReceiveAll(fd, &byte, 1)) {
        }
    });
    TOwned<TRFC2217PortDriver> port = Create<TRFC2217PortDriver>(nullptr);
    port->SetHost("127.0.0.1");
    port->SetTCPPort(server.Port());
    port->SetConnectTimeout(300);
    port->SetActive(true);
    EXPECT_FALSE(port->Active());
    EXPECT_EQ(port->LastOSErrorNumber(), EPROTONOSUPPORT);
}

// Whoever gave up on a connection (the operator disconnecting, the window closing) must not wait
// for the gateway's time limit: an abort from another thread, or one given before, ends the open.
TEST(Rfc2217Port, AbortEndsAnOpenUnderWay) {
    TLoopbackServer silentGateway([](int fd) {
        std::uint8_t byte = 0;
        while (ReceiveAll(fd, &byte, 1)) {
        }
    });
    for (const bool abortFirst : {false, true}) {
        SCOPED_TRACE(abortFirst ? "aborted before the open" : "aborted while negotiating");
        TOwned<TRFC2217PortDriver> port = Create<TRFC2217PortDriver>(nullptr);
        port->SetHost("127.0.0.1");
        port->SetTCPPort(silentGateway.Port());
        port->SetConnectTimeout(60000);
        auto abort = std::make_shared<TConnectAbort>();
        port->SetConnectAbort(abort);
        std::thread giver;
        if (abortFirst) {
            abort->Abort();
        } else {
            const int acceptedBefore = silentGateway.Accepted();
            giver = std::thread([&silentGateway, &abort, acceptedBefore] {
                while (silentGateway.Accepted() == acceptedBefore) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                abort->Abort();
            });
        }
        port->SetActive(true);
        if (giver.joinable()) {
            giver.join();
        }
        EXPECT_FALSE(port->Active());
        EXPECT_EQ(port->LastOSErrorNumber(), ECANCELED);
    }
}

} // namespace
} // namespace korvinta
