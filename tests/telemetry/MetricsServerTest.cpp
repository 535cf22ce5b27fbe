/*
 * Exercises TMetricsServer over real loopback sockets with the HttpClient helpers. The tests cover
 * where it listens, and that only GET /metrics yields the provider's text. They check how other
 * requests and junk are refused, that a taken port raises std::system_error, and that IPv6
 * loopback works. They also check that scrapes racing a thread that feeds a TMetricsState always
 * see one consistent snapshot. Each fixture test gets a fresh server with a fixed one-line text
 * provider.
 */
#include "telemetry/MetricsServer.h"

#include "telemetry/HttpClient.h"
#include "telemetry/MetricsState.h"
#include "telemetry/MetricsText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace korvinta {
namespace {

using namespace std::chrono_literals;
using test::HttpExchange;
using test::HttpGet;

class MetricsServerTest : public ::testing::Test {
protected:
    // A default TListenAddress lets the system pick the port, and Address() reports the one
    // picked; the first test checks this host and port.
    TMetricsServer server_{TListenAddress{}, [] { return std::string("korvinta_up 1\n"); }};
    unsigned Port() const { return server_.Address().Port; }
};

TEST_F(MetricsServerTest, ListensOnLoopbackAtAPortThePickedOne) {
    EXPECT_EQ(server_.Address().Host, "127.0.0.1");
    EXPECT_NE(server_.Address().Port, 0);
}

TEST_F(MetricsServerTest, GetMetricsAnswersTheText) {
    const auto response = HttpGet("127.0.0.1", Port(), "/metrics");
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->Status, 200);
    EXPECT_EQ(response->Body, "korvinta_up 1\n");
    EXPECT_NE(response->Headers.find(std::string("Content-Type: ") + MetricsContentType),
              std::string::npos)
        << response->Headers;
    // A query string is no other resource.
    const auto queried = HttpGet("127.0.0.1", Port(), "/metrics?name=korvinta_up");
    ASSERT_TRUE(queried.has_value());
    EXPECT_EQ(queried->Status, 200);
}

TEST_F(MetricsServerTest, AnythingButGetMetricsIsRefused) {
    struct Case {
        std::string Request;
        int Status;
    };
    // An unknown path gives 404 whatever the method, as POST / in the last case shows; only
    // /metrics with a method other than GET gives 405. The path must match exactly, so a trailing
    // slash, a suffix or a dot-dot route all give 404.
    const Case cases[] = {
        {"POST /metrics HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello", 405},
        {"PUT /metrics HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 405},
        {"DELETE /metrics HTTP/1.0\r\n\r\n", 405},
        {"HEAD /metrics HTTP/1.0\r\n\r\n", 405},
        {"OPTIONS /metrics HTTP/1.0\r\n\r\n", 405},
        {"BREW /metrics HTTP/1.0\r\n\r\n", 405},
        {"GET / HTTP/1.0\r\n\r\n", 404},
        {"GET /metrics/ HTTP/1.0\r\n\r\n", 404},
        {"GET /metricsx HTTP/1.0\r\n\r\n", 404},
        {"GET /../metrics HTTP/1.0\r\n\r\n", 404},
        {"POST / HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Request);
        const auto response = HttpExchange("127.0.0.1", Port(), c.Request);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->Status, c.Status);
        // No refused answer may carry the metrics text.
        EXPECT_EQ(response->Body.find("korvinta_up"), std::string::npos);
        if (c.Status == 405) {
            // A 405 answer must name the allowed method in an Allow header.
            EXPECT_NE(response->Headers.find("Allow: GET"), std::string::npos) << response->Headers;
        }
    }
    // No request at all: closed without an answer, or a 400, never the metrics.
    for (const std::string junk : {"HELLO\r\n\r\n", "GET\r\n\r\n", "\x01\x02\r\n\r\n"}) {
        const auto response = HttpExchange("127.0.0.1", Port(), junk);
        EXPECT_TRUE(!response.has_value() || response->Status == 400) << junk;
    }
    // Still serving after all that.
    const auto response = HttpGet("127.0.0.1", Port(), "/metrics");
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->Status, 200);
}

TEST_F(MetricsServerTest, ABusyAddressRaisesWithTheSystemsReason) {
    TListenAddress busy;
    // Same default host as the fixture server and the same port, so binding must fail.
    busy.Port = server_.Address().Port;
    try {
        TMetricsServer second(busy, [] { return std::string(); });
        // Reached only if construction did not throw; any other exception type escapes the catch
        // and fails the test.
        FAIL() << "a second server on one port";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EADDRINUSE);
        EXPECT_NE(std::string(error.what()).find("127.0.0.1:" + std::to_string(busy.Port)),
                  std::string::npos)
            << error.what();
    }
}

TEST(MetricsServer, ServesOnIPv6Loopback) {
    // Only where the machine has IPv6 loopback at all.
    const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    // Binding to ::1, not just creating the socket, shows that the loopback address exists.
    const bool ipv6 =
        probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
    if (probe >= 0) {
        ::close(probe);
    }
    if (!ipv6) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    TMetricsServer server(TListenAddress{"::1", 0}, [] { return std::string("x 1\n"); });
    const auto response = HttpGet("::1", server.Address().Port, "/metrics");
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->Status, 200);
    EXPECT_EQ(response->Body, "x 1\n");
}

// Scrapes on the server's thread while the main thread feeds cycles: every answer is one whole
// snapshot (the counts of one moment), never a torn one.
TEST(MetricsServer, ScrapesWhileCyclesAreFed) {
    // 1023 is the alarm mode, as in the MetricsState tests; no alarm value is checked here.
    TMetricsState state(1023);
    TMetricsServer server(TListenAddress{},
                          [&state] { return MetricsText("s", state.Snapshot()); });
    std::atomic<bool> done{false};
    // Feeds cycles as fast as it can until done is set, so the scrapes race with CycleDone.
    std::thread feeder([&] {
        TSRCParams params;
        params.ConditionerCount = 9;
        for (std::int16_t n = 0; !done.load(); ++n) {
            // Both temperatures always equal within one cycle.
            params.InternalTemperature = n;
            params.ExternalTemperature = n;
            state.CycleDone(params, std::chrono::system_clock::now());
        }
    });
    int answered = 0;
    for (int i = 0; i < 50; ++i) {
        const auto response = HttpGet("127.0.0.1", server.Address().Port, "/metrics");
        ASSERT_TRUE(response.has_value());
        ASSERT_EQ(response->Status, 200);
        const std::string& text = response->Body;
        // 19 is the length of `sensor="external"} ` and of its internal twin, since both names
        // have eight letters, so each substr takes the value up to the newline. A torn snapshot
        // would show two different numbers.
        const std::size_t external = text.find("sensor=\"external\"} ");
        const std::size_t internal = text.find("sensor=\"internal\"} ");
        if (external == std::string::npos) {
            continue; // before the first cycle
        }
        // Once one sensor line appears, both must, because SensorMode is the same in every cycle
        // fed.
        ASSERT_NE(internal, std::string::npos) << text;
        EXPECT_EQ(text.substr(external + 19, text.find('\n', external) - external - 19),
                  text.substr(internal + 19, text.find('\n', internal) - internal - 19));
        ++answered;
    }
    // Stop and join the feeder before the final check, while state is still alive.
    done.store(true);
    feeder.join();
    // At least one scrape must have come after a cycle, or the comparison proved nothing.
    EXPECT_GT(answered, 0);
}

} // namespace
} // namespace korvinta
