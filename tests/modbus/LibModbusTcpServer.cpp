/*
 * Runs a Modbus TCP server from libmodbus on the loopback address for tests. The constructor
 * listens on port 0 and reads back the port the kernel picked. Start launches Serve, which polls
 * either the listener or the one accepted client every 20 ms. While a client is connected it
 * answers that client's requests from the mapping; when a receive fails it drops the client and
 * waits for the next. The destructor stops the thread before it frees anything.
 */
#include "modbus/LibModbusTcpServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace korvinta {

TLibModbusTcpServer::TLibModbusTcpServer(int holdingRegisters) {
    // Port 0: the kernel picks a free one, read back from the listening socket.
    context_ = modbus_new_tcp("127.0.0.1", 0);
    mapping_ = modbus_mapping_new(32, 32, holdingRegisters, 32);
    if (context_ != nullptr) {
        // A backlog of 1 matches serving one client at a time.
        listener_ = modbus_tcp_listen(context_, 1);
    }
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Any failed step frees what was built before the exception, since no destructor runs after a
    // constructor throws.
    if (mapping_ == nullptr || listener_ < 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0) {
            ::close(listener_);
        }
        modbus_mapping_free(mapping_);
        modbus_free(context_);
        throw std::runtime_error("libmodbus TCP server setup failed");
    }
    // The port comes back in network byte order.
    port_ = ntohs(address.sin_port);
}

TLibModbusTcpServer::~TLibModbusTcpServer() {
    // Serve sees the flag within one 20 ms poll, so the join does not wait long.
    stop_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
    // The listener is closed on its own, apart from the connection the context holds.
    modbus_close(context_);
    ::close(listener_);
    modbus_mapping_free(mapping_);
    modbus_free(context_);
}

void TLibModbusTcpServer::Start() {
    thread_ = std::thread([this] { Serve(); });
}

void TLibModbusTcpServer::Serve() {
    std::uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    bool client = false;
    while (!stop_.load()) {
        // With no client connected, the listener is polled for a connection; otherwise the client
        // socket is polled for a request.
        pollfd entry{client ? modbus_get_socket(context_) : listener_, POLLIN, 0};
        // A time-out or a poll error both loop back to the stop check.
        if (::poll(&entry, 1, 20) <= 0) {
            continue;
        }
        if (!client) {
            int listener = listener_;
            client = modbus_tcp_accept(context_, &listener) >= 0;
            continue;
        }
        // A return of 0 neither replies nor drops the client.
        const int length = modbus_receive(context_, request);
        if (length > 0) {
            modbus_reply(context_, request, length, mapping_);
        } else if (length < 0) {
            modbus_close(context_); // the client went: wait for the next one
            client = false;
        }
    }
}

} // namespace korvinta
