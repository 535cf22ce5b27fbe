// korvinta-poll's Prometheus endpoint as a dispatch centre uses it: scraped by a real Prometheus.

#include "cli/PollEvents.h"
#include "sim/ChildProcess.h"
#include "sim/Ser2netProcess.h"
#include "sim/SimProcess.h"
#include "telemetry/HttpClient.h"
#include "telemetry/PrometheusProcess.h"

#include "platform/FileText.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace korvinta::test {
namespace {

using namespace std::chrono_literals;

// Each test runs one poller whose standard error goes to a file in the test's folder.
class MetricsProgram : public ::testing::Test {
protected:
    std::string ErrorsPath() const { return (folder_.Path() / "poll.err").string(); }
    std::string Errors() const { return ReadFileText(ErrorsPath()); }

    // Returns false instead of asserting, so each caller wraps it in its own ASSERT_TRUE.
    bool StartPoll(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {KORVINTA_POLL_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return poll_.Spawn(argv, ErrorsPath());
    }

    // Reads what the poller printed so far, so its output pipe never fills while a test waits.
    void DrainOutput() {
        // With a zero timeout each read returns at once, and the loop ends at the first read that
        // finds nothing.
        while (poll_.ReadLine(0ms)) {
        }
    }

    TempFolder folder_;
    ChildProcess poll_;
};

TEST_F(MetricsProgram, PrometheusScrapesTheCycles) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--listen", "0", "--speed", "0", "--conditioners", "3"}));
    // A free port for the metrics endpoint. The address string is later parsed back to get the
    // port for the HTTP requests.
    const std::string metrics = "127.0.0.1:" + std::to_string(Ser2netProcess::FreePort());
    ASSERT_TRUE(
        StartPoll({"--port", "tcp://127.0.0.1:" + std::to_string(sim.ListenPort()), "--period", "2",
                   "--write-read-delay", "0", "--site", "north-7", "--metrics", metrics}));
    ASSERT_TRUE(SkipToPollEvent(poll_, "Запрос параметров", 20s)) << Errors();
    EXPECT_NE(Errors().find("korvinta-poll: metrics at http://" + metrics + "/metrics"),
              std::string::npos)
        << Errors();

    const unsigned port = static_cast<unsigned>(std::stoul(metrics.substr(10)));
    const auto scraped = HttpGet("127.0.0.1", port, "/metrics");
    ASSERT_TRUE(scraped.has_value());
    ASSERT_EQ(scraped->Status, 200);
    const std::string& text = scraped->Body;
    // Entries ending in "\n" check the exact value. Those ending in a space check only that the
    // series exists, since temperatures and the timestamp change from cycle to cycle.
    for (const std::string series : {
             "korvinta_up{site=\"north-7\"} 1\n",
             "korvinta_port_lost{site=\"north-7\"} 0\n",
             "korvinta_limit_temperature_celsius{site=\"north-7\"} 25\n",
             "korvinta_switch_period_seconds{site=\"north-7\"} 3600\n",
             "korvinta_temperature_celsius{site=\"north-7\",sensor=\"external\"} ",
             "korvinta_temperature_celsius{site=\"north-7\",sensor=\"internal\"} ",
             "korvinta_conditioner_state{site=\"north-7\",unit=\"3\"} 0\n",
             "korvinta_conditioner_fault{site=\"north-7\",unit=\"3\"} 0\n",
             "korvinta_last_good_cycle_timestamp_seconds{site=\"north-7\"} ",
         }) {
        EXPECT_NE(text.find(series), std::string::npos) << series << "\n" << text;
    }
    // The simulator has three air conditioners, so no series may carry unit 4.
    EXPECT_EQ(text.find("unit=\"4\""), std::string::npos) << text;
    // promtool must accept the whole text as valid Prometheus exposition format; the exit status
    // is 0 when it does.
    const PromtoolResult checked = PromtoolCheckMetrics(text);
    EXPECT_EQ(checked.Status, 0) << checked.Output;
    // The program's endpoint refuses the rest as the server does.
    const auto posted = HttpExchange("127.0.0.1", port, "POST /metrics HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(posted.has_value());
    EXPECT_EQ(posted->Status, 405);
    const auto elsewhere = HttpGet("127.0.0.1", port, "/");
    ASSERT_TRUE(elsewhere.has_value());
    EXPECT_EQ(elsewhere->Status, 404);

    PrometheusProcess prometheus;
    // Prometheus is started to scrape the metrics address, and its log is printed if it fails to
    // start.
    ASSERT_TRUE(prometheus.Start(folder_.Path(), metrics)) << prometheus.Log();
    nlohmann::json result;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Scrapes arrive on Prometheus' own schedule, so the query is repeated for up to 60 s.
    // Draining the output each round keeps the poller from blocking on a full pipe while the test
    // waits.
    while (std::chrono::steady_clock::now() < deadline) {
        DrainOutput();
        result = prometheus.Query("korvinta_temperature_celsius");
        // Two series: the external and the internal sensor.
        if (result.is_array() && result.size() == 2) {
            break;
        }
        std::this_thread::sleep_for(500ms);
    }
    ASSERT_TRUE(result.is_array() && result.size() == 2) << result.dump() << prometheus.Log();
    for (const nlohmann::json& series : result) {
        EXPECT_EQ(series["metric"]["site"], "north-7") << series.dump();
        EXPECT_EQ(series["metric"]["job"], "korvinta") << series.dump();
        // In a Prometheus instant query each value is a pair of a timestamp and the sample as a
        // string, so element 1 is the sample.
        const double celsius = std::stod(series["value"][1].get<std::string>());
        EXPECT_GT(celsius, 0.0) << series.dump(); // the simulator's sensors are near 22 and 24
        EXPECT_LT(celsius, 50.0) << series.dump();
    }

    DrainOutput();
    ASSERT_TRUE(poll_.Signal(SIGTERM));
    EXPECT_TRUE(
        SkipToPollEvent(poll_, "Отключение от 127.0.0.1:" + std::to_string(sim.ListenPort()), 20s));
    EXPECT_EQ(poll_.Wait(10s), 0) << Errors();
}

// The controller's link breaks: down and lost, with the last good values still told.
TEST_F(MetricsProgram, ALostLinkIsToldAndTheLastValuesStay) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--listen", "0", "--speed", "0", "--conditioners", "2"}));
    const unsigned port = Ser2netProcess::FreePort();
    const std::string link = "127.0.0.1:" + std::to_string(sim.ListenPort());
    ASSERT_TRUE(StartPoll({"--port", "tcp://" + link, "--period", "1", "--write-read-delay", "0",
                           "--site", "s", "--metrics", "127.0.0.1:" + std::to_string(port)}));
    ASSERT_TRUE(SkipToPollEvent(poll_, "Запрос параметров", 20s)) << Errors();
    // Killing the simulator breaks the TCP link while the poller and its endpoint keep running.
    ASSERT_TRUE(sim.Process().Signal(SIGKILL));
    ASSERT_TRUE(SkipToPollEvent(poll_, "Потеря связи с " + link, 20s)) << Errors();

    // After the loss the scrape shows up 0 and port_lost 1, while the limit and the unit states
    // keep their last good values.
    const auto scraped = HttpGet("127.0.0.1", port, "/metrics");
    ASSERT_TRUE(scraped.has_value());
    ASSERT_EQ(scraped->Status, 200);
    for (const std::string series : {
             "korvinta_up{site=\"s\"} 0\n",
             "korvinta_port_lost{site=\"s\"} 1\n",
             "korvinta_limit_temperature_celsius{site=\"s\"} 25\n",
             "korvinta_conditioner_state{site=\"s\",unit=\"2\"} 0\n",
         }) {
        EXPECT_NE(scraped->Body.find(series), std::string::npos) << series << "\n" << scraped->Body;
    }
    ASSERT_TRUE(poll_.Signal(SIGTERM));
    EXPECT_EQ(poll_.Wait(20s), 0) << Errors();
}

TEST_F(MetricsProgram, AnAddressThatCannotBeServedEndsWithFour) {
    // A port that something else holds.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    // Binding loopback to port 0 lets the system pick a free port, and listen keeps it held.
    // getsockname then reads back which port was chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string busy = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    // The endpoint comes up before the controller's port is opened, so none is needed.
    ASSERT_TRUE(StartPoll({"--port", "/dev/null", "--site", "s", "--metrics", busy}));
    EXPECT_FALSE(poll_.ReadLine(5s).has_value()); // nothing printed: it never connected
    // A metrics address that cannot be served ends the run with status 4.
    EXPECT_EQ(poll_.Wait(10s), 4);
    // The message names the address and the system's text for EADDRINUSE.
    EXPECT_NE(
        Errors().find("--metrics cannot listen on " + busy + ": " + std::strerror(EADDRINUSE)),
        std::string::npos)
        << Errors();
    ::close(holder);
}

} // namespace
} // namespace korvinta::test
