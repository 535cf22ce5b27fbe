// The connection session over a network link: connecting off the caller's thread, the outcome
// as events on the main thread, and the failure texts.

#include "app/ConnectionSession.h"

#include "platform/Thread.h"
#include "sim/SimProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace korvinta {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct SeenEvent {
    TSessionEventKind Kind;
    std::string Port;
    std::optional<TConnectFailure> Failure;
};

class NetworkSession : public ::testing::Test {
protected:
    TConnectionParams Params(unsigned port, TNetworkMode mode = nmModbusTCP) const {
        TConnectionParams params;
        params.PortName = "TCP/IP";
        params.Network = TNetworkLink{"127.0.0.1", static_cast<std::uint16_t>(port), mode};
        params.WriteReadDelay = 0;
        params.PollPeriod = 1;
        return params;
    }
    // Serves the main thread until an event of this kind came; false when none came in time.
    bool ServeUntil(TSessionEventKind kind, std::chrono::milliseconds timeout = 20s) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            for (const SeenEvent& event : events_) {
                if (event.Kind == kind) {
                    return true;
                }
            }
            CheckSynchronize(50);
        }
        return false;
    }

    std::vector<SeenEvent> events_;
    TConnectionSession session_{[this](const TSessionEvent& event) {
        events_.push_back({event.Kind, event.Port,
                           event.ConnectFailure != nullptr
                               ? std::optional<TConnectFailure>(*event.ConnectFailure)
                               : std::nullopt});
        if (event.Kind == seCycle) {
            session_.RequestStop();
        }
    }};
};

TEST_F(NetworkSession, ConnectsOffTheCallersThreadAndTellsOnTheMainThread) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.Start({"--listen", "0", "--speed", "0"}));
    EXPECT_TRUE(session_.Connect(Params(sim.ListenPort())));
    // Nothing told yet: the outcome comes through the main thread's queue.
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(session_.Connected());
    EXPECT_FALSE(session_.Connect(Params(sim.ListenPort()))) << "a second connect is ignored";
    ASSERT_TRUE(ServeUntil(seConnected));
    EXPECT_FALSE(session_.Connecting());
    EXPECT_TRUE(session_.Connected());
    EXPECT_EQ(events_.front().Port, "127.0.0.1:" + std::to_string(sim.ListenPort()));
    ASSERT_TRUE(ServeUntil(seCycle));
    session_.Disconnect();
    EXPECT_EQ(events_.back().Kind, seDisconnected);
}

TEST_F(NetworkSession, ARefusedConnectionIsTheFailureWithItsCause) {
    test::SimProcess closed;
    ASSERT_TRUE(closed.Start({"--listen", "0"}));
    const unsigned port = closed.ListenPort();
    ASSERT_TRUE(closed.Stop().has_value());
    EXPECT_TRUE(session_.Connect(Params(port, nmRTUOverTCP)));
    ASSERT_TRUE(ServeUntil(seConnectFailed));
    ASSERT_TRUE(events_.back().Failure);
    EXPECT_EQ(events_.back().Failure->Cause, cfRefused);
    EXPECT_EQ(events_.back().Failure->OSErrorNumber, ECONNREFUSED);
    EXPECT_FALSE(session_.Connected());
    EXPECT_FALSE(session_.Connecting());
}

TEST_F(NetworkSession, ReleasedWhileConnectingTellsNothing) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.Start({"--listen", "0", "--speed", "0"}));
    std::vector<TSessionEventKind> told;
    {
        TConnectionSession session(
            [&told](const TSessionEvent& event) { told.push_back(event.Kind); });
        EXPECT_TRUE(session.Connect(Params(sim.ListenPort())));
        // Released before the main thread served the outcome.
    }
    CheckSynchronize(100); // a queued outcome, were it left, would run here on a dead session
    EXPECT_TRUE(told.empty());
}

TEST_F(NetworkSession, DisconnectWhileConnectingEndsTheAttemptAtOnce) {
    // The simulator speaks no telnet, so an RFC 2217 link waits the whole connect limit (5 s)
    // for the gateway to agree; the operator's disconnect must not wait with it.
    test::SimProcess sim;
    ASSERT_TRUE(sim.Start({"--listen", "0", "--speed", "0"}));
    EXPECT_TRUE(session_.Connect(Params(sim.ListenPort(), nmRFC2217)));
    ASSERT_TRUE(session_.Connecting());
    const Clock::time_point start = Clock::now();
    session_.Disconnect();
    EXPECT_LT(Clock::now() - start, 2500ms) << "waited for the connect limit";
    EXPECT_FALSE(session_.Connecting());
    CheckSynchronize(100);
    EXPECT_TRUE(events_.empty()) << "a given-up connection tells nothing";
}

TEST(NetworkFailures, HaveTheirCauseAndRussianText) {
    struct Case {
        std::int32_t error;
        TConnectFailureCause cause;
        std::string text;
        std::string key;
    };
    const Case cases[] = {
        {-2, cfHostNotFound, "Адрес не найден: gw:502: reason", "host_not_found"},
        {ECONNREFUSED, cfRefused, "Подключение к gw:502 отклонено: reason", "refused"},
        {ETIMEDOUT, cfTimedOut, "Нет ответа от gw:502: reason", "timed_out"},
        {EHOSTUNREACH, cfNoConnection, "Нет связи с gw:502: reason", "no_connection"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetworkFailureCause(c.error), c.cause) << c.error;
        EXPECT_EQ(ConnectFailureText("gw:502", {c.cause, c.error, "reason"}), c.text);
        EXPECT_EQ(ConnectFailureKey(c.cause), c.key);
    }
}

} // namespace
} // namespace korvinta
