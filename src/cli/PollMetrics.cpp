/*
 * Feeds session events into TMetricsState on the main thread, while the server's callback renders
 * MetricsText from a snapshot of that state on its own thread.
 */
#include "cli/PollMetrics.h"

#include "telemetry/MetricsText.h"

#include <utility>

namespace korvinta {

PollMetrics::PollMetrics(std::string site, const TListenAddress& address, std::uint16_t alarmMode)
    : site_(std::move(site)), state_(alarmMode),
      server_(address, [this] { return MetricsText(site_, state_.Snapshot()); }) {}

void PollMetrics::Show(const TSessionEvent& event, std::chrono::system_clock::time_point time) {
    // Only cycles, a lost port and a restored port change the metrics; connection events leave
    // them as they are.
    switch (event.Kind) {
    case seCycle:
        state_.CycleDone(*event.Params, time);
        break;
    case sePortLost:
        state_.PortLost();
        break;
    case sePortRestored:
        state_.PortRestored();
        break;
    case seConnected:
    case seConnectFailed:
    case seDisconnected:
        break;
    }
}

} // namespace korvinta
