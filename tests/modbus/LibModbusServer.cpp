#include "modbus/LibModbusServer.h"

#include <poll.h>
#include <termios.h>

#include <stdexcept>

namespace korvinta {

TLibModbusServer::TLibModbusServer(int station, int holdingRegisters) {
    // The line must not echo the server's replies back to it before a client sets it up.
    termios raw{};
    ::tcgetattr(pty_.Slave(), &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(pty_.Slave(), TCSANOW, &raw);

    // The context is never connected: it works on the master descriptor it is given.
    context_ = modbus_new_rtu(pty_.Path().c_str(), 19200, 'N', 8, 1);
    mapping_ = modbus_mapping_new(32, 32, holdingRegisters, 32);
    if (context_ == nullptr || mapping_ == nullptr || modbus_set_slave(context_, station) != 0 ||
        modbus_set_socket(context_, pty_.Master()) != 0) {
        modbus_mapping_free(mapping_);
        modbus_free(context_);
        throw std::runtime_error("libmodbus server setup failed");
    }
}

TLibModbusServer::~TLibModbusServer() {
    stop_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
    modbus_mapping_free(mapping_);
    modbus_free(context_); // leaves the descriptor to the pseudo-terminal
}

void TLibModbusServer::Start() {
    thread_ = std::thread([this] { Serve(); });
}

void TLibModbusServer::Serve() {
    std::uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stop_.load()) {
        pollfd entry{pty_.Master(), POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0 || (entry.revents & POLLIN) == 0) {
            continue;
        }
        const int length = modbus_receive(context_, request);
        if (length > 0) {
            modbus_reply(context_, request, length, mapping_);
        }
    }
}

} // namespace korvinta
