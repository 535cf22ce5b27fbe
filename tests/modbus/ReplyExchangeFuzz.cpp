/*
 * Runs one RTU request/reply exchange per fuzz input and reports the first promise it finds
 * broken. Decode turns the six control bytes into an action, a tag record, write values and a
 * scripted port failure; the remaining bytes become the device stream. Run drives the shared
 * bench's driver with them. CheckResult then judges the result and values, and CheckPort judges
 * what the port was asked to do. Every registered tag's cached values are fetched to check their
 * size. Finally the port is cleared, so the next run starts from an empty script.
 */
#include "modbus/ReplyExchangeFuzz.h"

#include "modbus/ModBusTestSupport.h"

#include <algorithm>
#include <array>
#include <vector>

namespace korvinta {
namespace {

constexpr std::size_t ControlBytes = 6;
// Indexed by the control byte modulo 11. The list includes 9, for which a read builds no request.
constexpr std::array<std::int32_t, 11> Functions = {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 9};
// Picked by the low four bits modulo 5, so higher values wrap around; 4 gives iorPortError and 8
// gives iorNone.
constexpr std::array<TIOResult, 5> PortResults = {iorOK, iorTimeOut, iorNotReady, iorNone,
                                                  iorPortError};
// Header, rest of the reply, and a flush bounded by the longest frame.
constexpr std::size_t MaxReads = 2 + 256;
// Bounds both each read size and each written frame's length.
constexpr std::size_t MaxFrameLength = 256;

enum TAction : std::uint8_t { aRead, aWrite, aScanStep, aParseOnly };

struct TControl {
    TAction Action;
    TTagRec Rec;
    TArrayOfDouble Values;
    TIOResult Failure;
    std::size_t FailingRead;
    bool Babbling;
};

TControl Decode(const std::uint8_t* data) {
    TControl control;
    // The low two bits pick the action, and bits 2-3 become the offset below. For example, control
    // {0, 2, 1, 1, 3, 0} decodes to a read with function 3 at station 1, size 1, address 3, offset
    // 0 and no port failure.
    control.Action = static_cast<TAction>(data[0] & 0x03);
    const std::int32_t function = Functions[data[1] % Functions.size()];
    // Mostly station 1, where the registered tags are; now and then any other.
    const std::int32_t station = (data[2] & 0x80) != 0 ? data[2] & 0x7F : 1;
    // The address is taken modulo 40 to stay near the registered tags at 3 to 21. The size byte
    // goes in unchanged, so 0 is possible.
    control.Rec = control.Action == aWrite ? WriteRec(station, function, data[4] % 40, data[3])
                                           : ReadRec(station, function, data[4] % 40, data[3]);
    control.Rec.OffSet = (data[0] >> 2) & 0x03;
    if (control.Action == aWrite) {
        // A write always carries at least one value. With address byte 3 and size 3, the values
        // are 3, 40 and 77.
        for (std::int32_t i = 0; i < std::max<std::int32_t>(data[3], 1); ++i) {
            control.Values.push_back(static_cast<double>(data[4] + i * 37));
        }
    }
    control.Failure = PortResults[(data[5] & 0x0F) % PortResults.size()];
    // The top three bits give how many reads succeed (0 to 7) before the failing one. For example,
    // 0x24 gives iorPortError after one good read.
    control.FailingRead = data[5] >> 5;
    control.Babbling = (data[5] & 0x10) != 0;
    return control;
}

// Returns empty when the port is unlocked and was read at most MaxReads times, each read asked for
// 1 to 256 bytes, and each written frame holds 4 to 256 bytes with a valid CRC.
std::string CheckPort(const TScriptedPort& port) {
    if (port.LockedBy() != 0) {
        return "port left locked";
    }
    if (port.ReadSizes().size() > MaxReads) {
        return "too many reads: " + std::to_string(port.ReadSizes().size());
    }
    for (std::uint32_t size : port.ReadSizes()) {
        if (size == 0 || size > MaxFrameLength) {
            return "read of " + std::to_string(size) + " bytes";
        }
    }
    for (const BYTES& frame : port.Written()) {
        if (frame.size() < 4 || frame.size() > MaxFrameLength || !CheckCrc16(frame)) {
            return "malformed request written";
        }
    }
    return {};
}

std::string CheckResult(TProtocolIOResult result, const TArrayOfDouble& values) {
    if (result > ioReadOnlyProtocol) {
        return "result out of range";
    }
    if (!values.empty() && result != ioOk) {
        return "values with a failure";
    }
    if (values.size() > 2000) {
        return "more values than a frame holds";
    }
    for (double value : values) {
        // The negated range test also rejects NaN.
        if (!(value >= 0 && value <= 65535)) {
            return "value outside 16 bits";
        }
    }
    return {};
}

} // namespace

TReplyExchangeFuzz::TReplyExchangeFuzz() : bench_(std::make_unique<TRtuBench>()) {
    // Eight tags on station 1 with refresh 0, one pair per function f, at addresses 3f and 3f+9.
    // Function 1 sits at 3 and 12, and function 4 at 12 and 21.
    bench_->Port->RecordCommands = false;
    for (std::uint32_t function = 1; function <= 4; ++function) {
        tags_.push_back(bench_->Tag(1, function, 3 * function, 0));
        tags_.push_back(bench_->Tag(1, function, 3 * function + 9, 0));
    }
}

TReplyExchangeFuzz::~TReplyExchangeFuzz() {
    tags_.clear(); // before their driver
}

std::string TReplyExchangeFuzz::Run(const std::uint8_t* data, std::size_t size) {
    // An input too short to control anything counts as passing.
    if (size < ControlBytes) {
        return {};
    }
    const TControl control = Decode(data);
    const BYTES device(data + ControlBytes, data + size);

    TRtuBench& bench = *bench_;
    TScriptedPort& port = *bench.Port;
    port.SetStream(device);
    port.Babbling = control.Babbling;
    // Queues FailingRead good reads followed by the failure. With iorOK nothing is queued, so
    // every read takes from the stream.
    if (control.Failure != iorOK) {
        for (std::size_t read = 0; read < control.FailingRead; ++read) {
            port.QueueReadOutcome(iorOK);
        }
        port.QueueReadOutcome(control.Failure);
    }

    TArrayOfDouble values;
    TProtocolIOResult result = ioNone;
    switch (control.Action) {
    case aRead:
        result = bench.Driver->DeviceRead(control.Rec, values, true);
        break;
    case aWrite:
        result = bench.Driver->DeviceWrite(control.Rec, control.Values, true);
        break;
    case aScanStep: {
        std::int32_t needSleep = 0;
        // Scans the registered tags under the driver's locks, as the scan thread would; the sleep
        // hint it returns is not checked.
        bench.Driver->LockedScanStep(nullptr, needSleep);
        break;
    }
    case aParseOnly: {
        TIOPacket packet;
        // Checks the reply alone. The request is built from the record, the write counts as done,
        // and the whole device input becomes the reply with the chosen port result.
        bench.Driver->BuildRequest(control.Rec, control.Values, packet.WriteBuffer);
        packet.WriteResult = iorOK;
        packet.ReadResult = control.Failure;
        packet.ReadBuffer = device;
        result = bench.Driver->ParseReply(packet, values);
        break;
    }
    }
    // Only the first broken promise is reported.
    std::string broken = CheckResult(result, values);
    if (broken.empty()) {
        broken = CheckPort(port);
    }
    // Whatever came back, cached values stay readable.
    for (const auto& tag : tags_) {
        TTagRec rec;
        tag->FillTagRec(rec, 0, 0);
        TScanReadRec cached;
        bench.Driver->FetchCachedValues(rec, cached);
        if (broken.empty() && cached.Values.size() != static_cast<std::size_t>(rec.Size)) {
            broken = "cached values of the wrong size";
        }
    }
    // Nothing of this run stays allocated: the fuzzer takes a run that keeps memory for a leak
    // and checks the whole heap after it.
    port.Clear();
    return broken;
}

} // namespace korvinta
