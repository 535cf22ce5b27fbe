#pragma once

#include "telemetry/ListenAddress.h"

#include <functional>
#include <string>

struct MHD_Daemon;

namespace korvinta {

// The HTTP endpoint Prometheus scrapes: GET /metrics answers the text the body function builds;
// any other method on /metrics is 405, any other path 404.
//
// libmicrohttpd serves on its own thread; `body` is called there, so it must be thread-safe
// (TMetricsState's snapshot is). Connections are limited in number and time, so a client that
// opens many or stalls cannot exhaust the process. The destructor stops the thread and closes
// every connection before it returns.
class TMetricsServer {
public:
    using TBody = std::function<std::string()>;

    static constexpr const char* Path = "/metrics";

    // Listens at once. Raises std::system_error with the system's reason when the address cannot
    // be bound, std::runtime_error when the host does not resolve or the server cannot start.
    TMetricsServer(const TListenAddress& address, TBody body);
    ~TMetricsServer();
    TMetricsServer(const TMetricsServer&) = delete;
    TMetricsServer& operator=(const TMetricsServer&) = delete;

    // The address as bound: the port is the one the system picked when 0 was asked for.
    const TListenAddress& Address() const { return address_; }

private:
    TBody body_;
    TListenAddress address_;
    MHD_Daemon* daemon_ = nullptr;
};

} // namespace korvinta
