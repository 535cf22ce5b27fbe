// libFuzzer entry: arbitrary Modbus TCP answers for the TCP driver's read exchange. Input: the
// control byte (bits 0-1 the function 1..4, bit 2: the first frame carries the request's own
// transaction id, bits 3-7 the item count - 1), then what the device sends.

#include "Verdict.h"
#include "modbus/ModBusTCPDriver.h"
#include "ports/ScriptedPort.h"

#include <string>

namespace korvinta {
namespace {

class TFuzzTCPDriver : public TModBusTCPDriver {
public:
    using TModBusTCPDriver::DeviceRead;
    using TModBusTCPDriver::TModBusTCPDriver;
};

// Header, rest, and for each stale reply dropped its rest and the next header, then a flush.
constexpr std::size_t MaxReads = 2 + 2 * 4 + 256;
constexpr std::uint32_t MaxAdu = 260;

struct TBench {
    TOwned<TScriptedPort> Port = Create<TScriptedPort>();
    // Its threads never start (no AfterConstruction): the fuzzer owns every use of the port.
    TOwned<TFuzzTCPDriver> Driver{new TFuzzTCPDriver(nullptr)};

    TBench() {
        Port->RecordCommands = false;
        Port->SetActive(true);
        Driver->SetCommunicationPort(Port.get());
    }
};

// What the driver promises after one read, "" when it held.
std::string Check(const TTagRec& rec, TProtocolIOResult result, const TArrayOfDouble& values,
                  const TScriptedPort& port) {
    if (result > ioReadOnlyProtocol) {
        return "result out of range";
    }
    if (result == ioOk ? values.size() != static_cast<std::size_t>(rec.Size) : !values.empty()) {
        return "values do not match the result";
    }
    if (port.LockedBy() != 0) {
        return "port left locked";
    }
    if (port.ReadSizes().size() > MaxReads) {
        return "too many reads";
    }
    for (const std::uint32_t read : port.ReadSizes()) {
        if (read == 0 || read > MaxAdu) {
            return "read of " + std::to_string(read) + " bytes";
        }
    }
    return {};
}

std::string Run(TBench& bench, const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return {};
    }
    TTagRec rec;
    rec.Station = 1;
    rec.ReadFunction = 1 + (data[0] & 0x03);
    rec.Size = 1 + (data[0] >> 3);
    BYTES device(data + 1, data + size);
    BYTES probe;
    bench.Driver->BuildRequest(rec, {}, probe);
    if ((data[0] & 0x04) != 0 && device.size() >= 2) {
        // The read's own request comes next, one transaction later.
        const auto next = static_cast<std::uint16_t>((probe[0] << 8 | probe[1]) + 1);
        device[0] = static_cast<std::uint8_t>(next >> 8);
        device[1] = static_cast<std::uint8_t>(next);
    }
    TScriptedPort& port = *bench.Port;
    port.SetStream(device);
    TArrayOfDouble values;
    const TProtocolIOResult result = bench.Driver->DeviceRead(rec, values, true);
    std::string broken = Check(rec, result, values, port);
    // Nothing of this run stays allocated: the fuzzer takes a run that keeps memory for a leak
    // and checks the whole heap after it.
    port.Clear();
    return broken;
}

} // namespace
} // namespace korvinta

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static korvinta::TBench bench;
    return korvinta::FuzzVerdict(korvinta::Run(bench, data, size));
}
