#pragma once

#include "platform/PseudoTerminal.h"

#include <modbus.h>

#include <atomic>
#include <string>
#include <thread>

namespace korvinta {

// An independent Modbus RTU server (libmodbus) on the master side of a fresh pseudo-terminal,
// served by a thread of its own. The slave side's path is the serial line a client opens.
class TLibModbusServer {
public:
    // Coils and discrete inputs 0..31, holding registers 0..holdingRegisters-1, input registers
    // 0..31, all 0; other addresses answer with exception 2.
    explicit TLibModbusServer(int station, int holdingRegisters = 100);
    ~TLibModbusServer();
    TLibModbusServer(const TLibModbusServer&) = delete;
    TLibModbusServer& operator=(const TLibModbusServer&) = delete;

    const std::string& Path() const { return pty_.Path(); }
    // The server's data: set it up before Start; afterwards only the server thread touches it.
    modbus_mapping_t& Data() { return *mapping_; }
    void Start();

private:
    void Serve();

    PseudoTerminal pty_;
    modbus_t* context_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace korvinta
