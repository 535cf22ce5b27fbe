#include "telemetry/MetricsServer.h"

#include "telemetry/MetricsText.h"

#include <microhttpd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace korvinta {
namespace {

// A scraper needs one connection; a few more for people looking. Beyond that, and for a peer
// that stays silent longer than this, connections are refused or closed.
constexpr unsigned MaxConnections = 16;
constexpr unsigned ConnectionTimeoutSeconds = 10;
constexpr int ListenBacklog = 16;

struct TAddressInfoFree {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

struct TSocketGuard {
    int Fd = -1;
    ~TSocketGuard() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
};

// Binds and listens itself (rather than letting the library do it) to keep the system's reason
// of a failure and to learn the port the system picked.
int ListenOn(TListenAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.Port);
    const int resolved = getaddrinfo(address.Host.c_str(), port.c_str(), &hints, &found);
    if (resolved != 0) {
        throw std::runtime_error(address.Host + ": " + gai_strerror(resolved));
    }
    const std::unique_ptr<addrinfo, TAddressInfoFree> list(found);
    const std::string where = ListenAddressText(address);
    TSocketGuard listener;
    listener.Fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (listener.Fd < 0) {
        throw std::system_error(errno, std::generic_category(), where);
    }
    const int on = 1;
    ::setsockopt(listener.Fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (found->ai_family == AF_INET6) {
        // "::" means IPv6 only, as an IPv6 address says; 0.0.0.0 is asked for separately.
        ::setsockopt(listener.Fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    if (::bind(listener.Fd, found->ai_addr, found->ai_addrlen) != 0 ||
        ::listen(listener.Fd, ListenBacklog) != 0) {
        throw std::system_error(errno, std::generic_category(), where);
    }
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(listener.Fd, reinterpret_cast<sockaddr*>(&bound), &size) == 0) {
        address.Port = ntohs(bound.ss_family == AF_INET6
                                 ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                                 : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    }
    const int fd = listener.Fd;
    listener.Fd = -1;
    return fd;
}

MHD_Result Reply(MHD_Connection* connection, unsigned status, const std::string& body,
                 const char* contentType) {
    MHD_Response* response = MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) {
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, MHD_HTTP_METHOD_GET);
    }
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

// Answers on the first call for every request: nothing here takes a body, and the library
// discards one that was sent.
MHD_Result Answer(void* server, MHD_Connection* connection, const char* url, const char* method,
                  const char* /*version*/, const char* /*uploadData*/,
                  std::size_t* /*uploadDataSize*/, void** /*requestState*/) {
    constexpr const char* Plain = "text/plain; charset=utf-8";
    if (std::strcmp(url, TMetricsServer::Path) != 0) {
        return Reply(connection, MHD_HTTP_NOT_FOUND, "Not found\n", Plain);
    }
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0) {
        return Reply(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed\n", Plain);
    }
    const auto& body = *static_cast<const TMetricsServer::TBody*>(server);
    return Reply(connection, MHD_HTTP_OK, body(), MetricsContentType);
}

} // namespace

TMetricsServer::TMetricsServer(const TListenAddress& address, TBody body)
    : body_(std::move(body)), address_(address) {
    const int listener = ListenOn(address_);
    daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, 0, nullptr, nullptr, &Answer, &body_,
        MHD_OPTION_LISTEN_SOCKET, listener, MHD_OPTION_CONNECTION_LIMIT, MaxConnections,
        MHD_OPTION_CONNECTION_TIMEOUT, ConnectionTimeoutSeconds, MHD_OPTION_END);
    if (daemon_ == nullptr) {
        ::close(listener);
        throw std::runtime_error(ListenAddressText(address_) + ": the HTTP server did not start");
    }
}

TMetricsServer::~TMetricsServer() {
    MHD_stop_daemon(daemon_); // joins the thread and closes the listening socket
}

} // namespace korvinta
