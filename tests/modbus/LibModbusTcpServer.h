#pragma once

#include <modbus.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace korvinta {

// An independent Modbus TCP server (libmodbus) on 127.0.0.1, on a port the kernel picks, served
// by a thread of its own, one client at a time. It answers every unit id.
class TLibModbusTcpServer {
public:
    // Coils and discrete inputs 0..31, holding registers 0..holdingRegisters-1, input registers
    // 0..31, all 0; other addresses answer with exception 2.
    explicit TLibModbusTcpServer(int holdingRegisters = 100);
    ~TLibModbusTcpServer();
    TLibModbusTcpServer(const TLibModbusTcpServer&) = delete;
    TLibModbusTcpServer& operator=(const TLibModbusTcpServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // The server's data: set it up before Start; afterwards only the server thread touches it.
    modbus_mapping_t& Data() { return *mapping_; }
    void Start();

private:
    void Serve();

    modbus_t* context_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace korvinta
