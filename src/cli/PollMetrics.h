#pragma once

#include "app/ConnectionSession.h"
#include "telemetry/MetricsServer.h"
#include "telemetry/MetricsState.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace korvinta {

// korvinta-poll's Prometheus endpoint: follows the session's events on the main thread and
// serves their state on the HTTP server's thread.
class PollMetrics {
public:
    // Listens at once; raises as TMetricsServer does when the address cannot be served.
    PollMetrics(std::string site, const TListenAddress& address, std::uint16_t alarmMode);

    void Show(const TSessionEvent& event, std::chrono::system_clock::time_point time);

    // Where it listens, with the port the system picked.
    const TListenAddress& Address() const { return server_.Address(); }

private:
    const std::string site_;
    TMetricsState state_;
    TMetricsServer server_; // last: stops serving before the state goes
};

} // namespace korvinta
