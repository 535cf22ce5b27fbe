// korvinta-poll: the polling thread without a window, one JSON line per event.

#include "cli/PollConfig.h"
#include "cli/PollMetrics.h"
#include "cli/PollOptions.h"
#include "cli/PollSession.h"
#include "platform/Thread.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace korvinta;

namespace {

// 0 done, 1 output lost, 2 bad arguments, 3 port not opened or connect failed, 4 metrics or
// session setup failed.
constexpr int ExitDone = 0;
constexpr int ExitOutputLost = 1;
constexpr int ExitUsage = 2;
constexpr int ExitNoPort = 3;
constexpr int ExitNoDispatch = 4;

// Set by the stop signals; the main loop looks at it between its bounded waits.
std::atomic<bool> stopRequested{false};
// The handler only stores to this flag, and that needs a lock-free atomic.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RequestStop(int /*signal*/) {
    stopRequested.store(true);
}

void WatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A reader that went away shows as a failed write, which ends the run.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

int main(int argc, char** argv) {
    PollOptions options;
    try {
        // The arguments after the program name pass through WithConfigFile before parsing. An
        // invalid_argument from either prints the message and the usage to stderr.
        options =
            PollOptions::Parse(WithConfigFile(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "korvinta-poll: %s\n%s", error.what(), PollOptions::Usage());
        return ExitUsage;
    }
    if (options.Help) {
        std::fputs(PollOptions::Usage(), stdout);
        return ExitDone;
    }
    // Handlers are installed only after parsing, so --help and usage errors leave with the default
    // signal handling.
    WatchStopSignals();

    // Declared before the session, so the metrics are destroyed after it and outlive it as
    // PollSession requires.
    std::unique_ptr<PollMetrics> metrics;
    if (options.Metrics) {
        try {
            metrics =
                std::make_unique<PollMetrics>(options.Site, *options.Metrics, options.AlarmMode);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "korvinta-poll: --metrics cannot listen on %s\n", error.what());
            return ExitNoDispatch;
        }
        std::fprintf(stderr, "korvinta-poll: metrics at http://%s%s\n",
                     ListenAddressText(metrics->Address()).c_str(), TMetricsServer::Path);
    }
    std::unique_ptr<PollSession> started;
    try {
        started = std::make_unique<PollSession>(options, std::cout, metrics.get());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korvinta-poll: %s\n", error.what());
        return ExitNoDispatch;
    }
    PollSession& session = *started;
    // A port that fails to open ends here. A network link that fails later is reported through
    // ConnectFailed after Run.
    if (!session.Connect()) {
        return ExitNoPort;
    }
    session.Run(stopRequested);
    session.Disconnect();
    // Called only after Disconnect has returned.
    TThread::SetQueueShutDown(true);
    if (session.ConnectFailed()) {
        return ExitNoPort;
    }
    return session.OutputLost() ? ExitOutputLost : ExitDone;
}
