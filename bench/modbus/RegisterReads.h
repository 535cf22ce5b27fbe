#pragma once

// The two sides of a single-register read benchmark: our stack through a numeric tag, and a
// libmodbus client, each reading holding register RegisterAddress (which holds RegisterValue)
// of station 1 once per iteration.

#include "drivers/ProtocolDriver.h"
#include "tags/PLCTagNumber.h"

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <cstdint>

namespace korvinta {

constexpr int RegisterAddress = 10;
constexpr std::uint16_t RegisterValue = 1234;

inline void TagReads(benchmark::State& state, TProtocolDriver& driver) {
    driver.SetReadSomethingAlways(false);
    TOwned<TPLCTagNumber> tag = Create<TPLCTagNumber>(nullptr);
    tag->SetAutoRead(false);
    tag->SetPLCStation(1);
    tag->SetMemReadFunction(3);
    tag->SetMemAddress(RegisterAddress);
    tag->SetTagType(pttWord);
    tag->SetProtocolDriver(&driver);
    for (auto _ : state) {
        tag->Read();
        if (tag->LastSyncReadStatus() != ioOk || tag->Value() != RegisterValue) {
            state.SkipWithError("read failed");
            break;
        }
    }
}

// Takes the client context (null when it could not be made), connects it and releases it.
inline void LibModbusReads(benchmark::State& state, modbus_t* context) {
    if (context == nullptr || modbus_set_slave(context, 1) != 0 || modbus_connect(context) != 0) {
        state.SkipWithError("libmodbus client setup failed");
        modbus_free(context);
        return;
    }
    for (auto _ : state) {
        std::uint16_t value = 0;
        if (modbus_read_registers(context, RegisterAddress, 1, &value) != 1 ||
            value != RegisterValue) {
            state.SkipWithError("read failed");
            break;
        }
    }
    modbus_close(context);
    modbus_free(context);
}

} // namespace korvinta
