#pragma once

#include "modbus/Framed.h"
#include "modbus/ModBusRTUDriver.h"
#include "platform/Object.h"
#include "ports/ScriptedPort.h"
#include "tags/PLCTagNumber.h"

#include <cstdint>
#include <memory>

namespace korvinta {

// The RTU driver with its protocol operations open to the test.
class TTestRTUDriver : public TModBusRTUDriver {
public:
    using TModBusRTUDriver::TModBusRTUDriver;

    using TModBusRTUDriver::AttachTagEntry;
    using TModBusRTUDriver::DetachTagEntry;
    using TModBusRTUDriver::DeviceRead;
    using TModBusRTUDriver::DeviceWrite;
    using TModBusRTUDriver::FetchCachedValues;
    using TModBusRTUDriver::LockedFetchValues;
    // Takes the driver's locks as the scan thread does.
    using TModBusRTUDriver::LockedScanStep;
    using TModBusRTUDriver::ScanStep;
};

// A driver whose scan and update threads never run (they start in AfterConstruction), so a test
// drives ScanStep itself and owns every use of the port.
inline TOwned<TTestRTUDriver> QuietDriver() {
    return TOwned<TTestRTUDriver>(new TTestRTUDriver(nullptr));
}

// Station 1 asked for one register at address 8, and its answer carrying 1234.
inline const BYTES ReadOneRequest = {0x01, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xC8};
inline const BYTES Answer1234 = {0x01, 0x03, 0x02, 0x04, 0xD2, 0x3A, 0xD9};

// A quiet driver on an open scripted port.
struct TRtuBench {
    TOwned<TScriptedPort> OwnPort = Create<TScriptedPort>();
    TScriptedPort* Port = OwnPort.get();
    TOwned<TTestRTUDriver> Driver = QuietDriver();

    TRtuBench() {
        Port->SetActive(true);
        Driver->SetCommunicationPort(Port);
    }
    ~TRtuBench() {
        Driver.reset(); // before the port it uses
    }
    TRtuBench(const TRtuBench&) = delete;
    TRtuBench& operator=(const TRtuBench&) = delete;

    // A numeric tag on the driver, registered for scanning, of one item at address.
    TOwned<TPLCTagNumber> Tag(std::uint32_t station, std::uint32_t function, std::uint32_t address,
                              std::uint32_t refreshMs = 1000) {
        TOwned<TPLCTagNumber> tag = Create<TPLCTagNumber>(nullptr);
        tag->SetPLCStation(station);
        tag->SetMemReadFunction(function);
        tag->SetMemAddress(address);
        tag->SetRefreshTime(refreshMs);
        tag->SetProtocolDriver(Driver.get());
        return tag;
    }
};

// Keeps what a driver hands to a tag record's callback.
struct TResultRecorder {
    int Calls = 0;
    TArrayOfDouble Values;
    TTagCommand Command = tcRead;
    TProtocolIOResult Result = ioNone;

    void OnResult(const TArrayOfDouble& values, TDateTime /*timeStamp*/, TTagCommand command,
                  TProtocolIOResult result, std::int32_t /*offSet*/) {
        ++Calls;
        Values = values;
        Command = command;
        Result = result;
    }
    TTagCommandCallBack CallBack() {
        return TTagCommandCallBack::Bind<&TResultRecorder::OnResult>(this);
    }
};

inline TTagRec ReadRec(std::int32_t station, std::int32_t function, std::int32_t address,
                       std::int32_t size) {
    TTagRec rec;
    rec.Station = station;
    rec.ReadFunction = function;
    rec.Address = address;
    rec.Size = size;
    return rec;
}

inline TTagRec WriteRec(std::int32_t station, std::int32_t function, std::int32_t address,
                        std::int32_t size) {
    TTagRec rec;
    rec.Station = station;
    rec.WriteFunction = function;
    rec.Address = address;
    rec.Size = size;
    return rec;
}

} // namespace korvinta
