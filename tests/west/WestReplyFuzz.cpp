/*
 * Feeds arbitrary bytes to the West driver and its reply parsers, and returns the first broken
 * promise as a short text, or an empty string when every check held. Decode turns the first eleven
 * bytes into a control record, and the remaining bytes become what the device sends. Action 0 runs
 * the parsers and the value encoder through RunParsers, with no driver involved. The other actions
 * run a read, a write or a scan step on one static TFuzzStack shared by all runs. They then check
 * the reported result, the port's record of traffic and the cached values of the scanned
 * parameters.
 */
#include "west/WestReplyFuzz.h"

#include "ports/ScriptedPort.h"
#include "west/WestReplies.h"
#include "west/WestRequests.h"
#include "west/WestTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

namespace korvinta {
namespace {

// Length of the control prefix that Decode reads: bytes 0 to 2, then an eight-byte double at 3 to
// 10.
constexpr std::size_t ControlBytes = 11;
// Indexed by bits 2-3 of byte 0; index 0 is iorOK, which leaves the chosen write working.
constexpr std::array<TIOResult, 4> WriteFailures{iorOK, iorTimeOut, iorNotReady, iorPortError};
// The registered parameters of controller 5: a scan table, and one read of its own.
constexpr std::array<std::uint32_t, 5> Scanned{0, 1, 2, 3, 16};

// Every two-bit value of byte 0 names one of these four actions.
enum TAction : std::uint8_t { aParsers, aRead, aWrite, aScanStep };

struct TControl {
    TAction Action;
    std::int32_t Address;
    std::int32_t Station;
    double Value;
    std::size_t FailingWrite;
    TIOResult WriteFailure;
};

// Example: data[0] = 0x1D gives action 1 (a read), WriteFailures[3] = iorPortError and
// FailingWrite 1; data[2] = 0x85 selects station 5, and any byte with bit 7 clear also gives 5.
TControl Decode(const std::uint8_t* data) {
    TControl control{};
    control.Action = static_cast<TAction>(data[0] & 0x03);
    control.WriteFailure = WriteFailures[(data[0] >> 2) & 0x03];
    control.FailingWrite = (data[0] >> 4) & 0x03;
    // Covers 0 to 31, so some addresses reach the checks that reject parameters.
    control.Address = data[1] % 32;
    control.Station = (data[2] & 0x80) != 0 ? data[2] & 0x7F : 5;
    // Raw bytes are copied, so any bit pattern, NaN and infinities included, reaches the encoder.
    std::memcpy(&control.Value, data + 3, sizeof control.Value);
    return control;
}

// A value that came out of a field fits a field again and comes back the same.
std::string CheckDecoded(const TWestValue& value) {
    // A failed decode must report zero with zero decimals; any other number beside a failure
    // breaks the promise.
    if (value.Result != ioOk) {
        return value.Value == 0 && value.DecimalPlaces == 0 ? "" : "a failure carries a number";
    }
    if (value.DecimalPlaces > 3) {
        return "more than three decimals";
    }
    // Example: 12.5 with one decimal scales to 125, a whole number within four digits; 12.55 with
    // one decimal scales to 125.5, leaves a fraction and fails.
    const double scaled = std::fabs(value.Value) * std::pow(10.0, value.DecimalPlaces);
    if (std::round(scaled) > 9999 || std::fabs(scaled - std::round(scaled)) > 1e-6) {
        return "a value four digits cannot carry";
    }
    // Round trip: a value that came from a field must encode, then decode to exactly the same
    // value and decimals.
    TWestValueField field{};
    if (EncodeValue(value.Value, value.DecimalPlaces, field) != ioOk) {
        return "a decoded value cannot be encoded";
    }
    const TWestValue again = DecodeValue(field);
    if (again.Result != ioOk || again.Value != value.Value ||
        again.DecimalPlaces != value.DecimalPlaces) {
        return "a value does not survive encoding";
    }
    return {};
}

// The encoder either refuses without touching the field or gives the nearest value it can.
std::string CheckEncoding(double value, std::int32_t decimals) {
    // Filled with 'x' so that a refusal which wrote any byte can be seen.
    TWestValueField field{'x', 'x', 'x', 'x', 'x'};
    const TProtocolIOResult result = EncodeValue(value, decimals, field);
    if (result != ioOk) {
        const bool untouched =
            std::all_of(field.begin(), field.end(), [](std::uint8_t c) { return c == 'x'; });
        // Only ioIllegalValue counts as a refusal; any other failure code also fails this check.
        return result == ioIllegalValue && untouched ? "" : "a refusal touched the field";
    }
    const TWestValue decoded = DecodeValue(field);
    if (decoded.Result != ioOk) {
        return "an encoded field does not decode";
    }
    // With AutomaticDecimals the encoder picks the decimals, so only fixed decimals are compared.
    if (decimals != AutomaticDecimals && decoded.DecimalPlaces != decimals) {
        return "fixed decimals not kept";
    }
    const double step = std::pow(10.0, -decoded.DecimalPlaces);
    // Nearest means within half a step at the decoded precision; for example, one decimal gives a
    // step of 0.1, so 12.34 must come back within 0.05. The small slack absorbs floating rounding,
    // and the negated test also fails on NaN.
    if (!(std::fabs(decoded.Value - value) <= step / 2 * (1 + 1e-9) + 1e-12)) {
        return "an encoded value is not the nearest";
    }
    return {};
}

std::string CheckScanTable(std::span<const std::uint8_t> reply, const TWestAddressField& address) {
    // Replies too short for a header are not examined as scan tables.
    if (reply.size() < WestScanHeaderLength) {
        return {};
    }
    const auto header = reply.first<WestScanHeaderLength>();
    const TWestScanHeader examined = ExamineScanHeader(header, address);
    const TWestScanTable table =
        ExamineScanTable(header, examined, reply.subspan(WestScanHeaderLength));
    // A bad header must also make the table fail with ioCommError; a table result of any other
    // kind is reported.
    if (examined.Result != ioOk) {
        return examined.Result == ioCommError && table.Result == ioCommError
                   ? ""
                   : "a table after a bad header";
    }
    if (examined.FieldCount != 4 && examined.FieldCount != 5) {
        return "field count";
    }
    // A table that claims success must have received at least the continuation length its header
    // implies.
    if (table.Result == ioOk &&
        reply.size() - WestScanHeaderLength < ScanContinuationLength(examined)) {
        return "a table from too few bytes";
    }
    for (const TWestValue& value : table.Parameters) {
        // In a successful table a single parameter may only lack its value (ioIllegalValue), and
        // every value, failed or not, must still pass CheckDecoded.
        if (table.Result == ioOk && value.Result != ioOk && value.Result != ioIllegalValue) {
            return "a table value fails otherwise than with no value";
        }
        if (std::string broken = CheckDecoded(value); !broken.empty()) {
            return broken;
        }
    }
    return {};
}

std::string RunParsers(const TControl& control, std::span<const std::uint8_t> reply) {
    // Stations or parameters that the protocol checks reject are skipped.
    if (!IsWestAddress(control.Station) || !IsWestParameter(control.Address)) {
        return {};
    }
    TWestAddressField address{};
    EncodeAddress(static_cast<std::uint8_t>(control.Station), address);
    const char identifier = WestParameters[static_cast<std::size_t>(control.Address)].Identifier;
    // The reply is checked twice: as given, and cut or zero-padded to WestReplyLength, so the
    // parser meets odd lengths as well as the exact length it reads.
    std::vector<std::uint8_t> fitted(reply.begin(), reply.end());
    fitted.resize(WestReplyLength);
    for (std::span<const std::uint8_t> bytes : {reply, std::span<const std::uint8_t>(fitted)}) {
        const TWestValue value = ExamineReadReply(bytes, address, identifier);
        if (value.Result != ioOk && value.Result != ioIllegalFunction &&
            value.Result != ioIllegalValue && value.Result != ioCommError) {
            return "read reply result outside its set";
        }
        if (std::string broken = CheckDecoded(value); !broken.empty()) {
            return broken;
        }
    }
    // The first five bytes also go straight into the field decoder.
    if (reply.size() >= 5) {
        if (std::string broken = CheckDecoded(DecodeValue(reply.first<5>())); !broken.empty()) {
            return broken;
        }
    }
    if (std::string broken = CheckScanTable(reply, address); !broken.empty()) {
        return broken;
    }
    // Address % 6 - 1 spans -1 to 4; for example, address 7 gives 0 decimals and address 0 gives
    // -1.
    return CheckEncoding(control.Value, control.Address % 6 - 1);
}

// The results a driver call may report; any other result fails the run.
bool IsAllowed(TProtocolIOResult result) {
    switch (result) {
    case ioOk:
    case ioIllegalFunction:
    case ioIllegalValue:
    case ioCommError:
    case ioTimeOut:
    case ioDriverError:
    case ioIllegalStationAddress:
    case ioIllegalRegAddress:
        return true;
    default:
        return false;
    }
}

// Requests are L ... * of six or eleven bytes; replies are read in the sizes of the protocol.
std::string CheckPort(const TScriptedPort& port, std::size_t maxCommands) {
    // A port left locked would block the later runs that share the stack.
    if (port.LockedBy() != 0) {
        return "port left locked";
    }
    // The number of reads is bounded by the caller: 1 for a read, 2 for a write with its execute,
    // 3 for a scan step.
    if (port.ReadSizes().size() > maxCommands) {
        return "too many commands: " + std::to_string(port.ReadSizes().size());
    }
    for (const BYTES& request : port.Written()) {
        if ((request.size() != 6 && request.size() != 11) || request.front() != 'L' ||
            request.back() != '*') {
            return "malformed request";
        }
    }
    for (std::uint32_t size : port.ReadSizes()) {
        // Read lengths are 6 and 11 for headers and single replies, and 21, 22, 26 and 27 for
        // scan-table continuations.
        if (size != 6 && size != 11 && size != 21 && size != 22 && size != 26 && size != 27) {
            return "read of " + std::to_string(size) + " bytes";
        }
    }
    return {};
}

std::string CheckRead(const TControl& control, TProtocolIOResult result,
                      const TArrayOfDouble& values, const TScriptedPort& port) {
    const bool named = IsWestStation(control.Station) && IsWestParameter(control.Address);
    if (!IsAllowed(result)) {
        return "read result outside its set";
    }
    // For an unknown station or parameter the driver must return no values and write nothing.
    if (!named) {
        return values.empty() && port.Written().empty() ? "" : "traffic for no parameter";
    }
    // Exactly one value, zero on failure, and no larger in magnitude than four digits allow.
    if (values.size() != 1 || (result != ioOk && values[0] != 0) || std::fabs(values[0]) > 9999) {
        return "read values";
    }
    return CheckPort(port, 1);
}

std::string CheckWrite(TProtocolIOResult result, const TScriptedPort& port) {
    if (!IsAllowed(result)) {
        return "write result outside its set";
    }
    // A successful write needs both the value request and its execute command.
    if (result == ioOk && port.Written().size() != 2) {
        return "a write without its execute";
    }
    if (port.Written().size() == 2) {
        // Executed only after the exact echo of what was sent.
        const BYTES sent = port.Written()[0];
        // Rebuilds the expected echo from the sent request (address at bytes 1-2, identifier at 3,
        // value field at 5-9); the first reply must equal it byte for byte.
        const TWestValueField field{sent[5], sent[6], sent[7], sent[8], sent[9]};
        const BYTES acceptance =
            SendAcceptance({sent[1], sent[2]}, static_cast<char>(sent[3]), field);
        if (port.Replies()[0] != acceptance) {
            return "executed without the exact echo";
        }
    }
    return CheckPort(port, 2);
}

// A driver without threads on the stream port, with controller 5's parameters always due.
struct TFuzzStack {
    // Each Scanned parameter of station 5 gets a tag with refresh time 0, which keeps it due at
    // every step.
    TFuzzStack() {
        port->SetActive(true);
        driver->SetCommunicationPort(port.get());
        driver->SetReadSomethingAlways(false);
        for (std::uint32_t address : Scanned) {
            tags.push_back(ScannedTag(*driver, 5, address, 0));
        }
    }
    ~TFuzzStack() {
        // The tags go first, so they unregister from a driver that still exists.
        tags.clear();
        driver.reset(); // before the port it uses
    }
    TFuzzStack(const TFuzzStack&) = delete;
    TFuzzStack& operator=(const TFuzzStack&) = delete;

    TOwned<TScriptedPort> port = Create<TScriptedPort>(nullptr);
    TOwned<TWestDriverProbe> driver = QuietDriver();
    std::vector<TOwned<TPLCTagNumber>> tags;
};

// Each scanned entry must hold one value, a result that is unset or allowed, and a magnitude below
// 10000; NaN fails the negated comparison.
std::string CheckCache(TWestDriverProbe& driver) {
    for (std::uint32_t address : Scanned) {
        const TScanReadRec cached = Cached(driver, 5, static_cast<std::int32_t>(address));
        // A written value stands as it was asked for, so it may carry more decimals.
        if (cached.Values.size() != 1 ||
            (cached.QueryResult != ioNone && !IsAllowed(cached.QueryResult)) ||
            !(std::fabs(cached.Values[0]) < 10000)) {
            return "cached values";
        }
    }
    return {};
}

} // namespace

// Inputs shorter than the control prefix pass without running anything.
std::string RunWestReplies(const std::uint8_t* data, std::size_t size) {
    if (size < ControlBytes) {
        return {};
    }
    const TControl control = Decode(data);
    const std::span<const std::uint8_t> device(data + ControlBytes, size - ControlBytes);
    // The parser action needs no driver or port.
    if (control.Action == aParsers) {
        return RunParsers(control, device);
    }

    // Made once: ports, drivers and tags are costly to build, and no promise checked here
    // depends on what earlier runs left in the device table.
    static TFuzzStack stack;
    TScriptedPort& port = *stack.port;
    TWestDriverProbe& driver = *stack.driver;
    // The bytes after the prefix become the stream the port replies from.
    port.SetStream(BYTES(device.begin(), device.end()));
    // Write number FailingWrite fails with WriteFailure; with iorOK it succeeds.
    port.FailWrite(control.FailingWrite, control.WriteFailure);
    TResultSink sink;
    // The sink collects the Result and Values that the driver reports for this record.
    const TTagRec rec = sink.Rec(control.Station, control.Address);
    std::string broken;
    try {
        switch (control.Action) {
        case aRead:
            driver.Read(rec);
            broken = CheckRead(control, sink.Result, sink.Values, port);
            break;
        case aWrite:
            driver.Write(rec, {control.Value});
            broken = CheckWrite(sink.Result, port);
            break;
        default: {
            std::int32_t needSleep = 0;
            // A scan step must end with needSleep set to 1 and at most three reads.
            driver.LockedScanStep(nullptr, needSleep);
            broken = needSleep == 1 ? CheckPort(port, 3) : "a scan step that does not rest";
            break;
        }
        }
    } catch (const std::out_of_range& error) {
        // Station 99 with a valid parameter may raise out_of_range with exactly this message, but
        // only if nothing was written; any other exception is reported.
        const bool station99 = control.Station == 99 && IsWestParameter(control.Address) &&
                               std::string(error.what()) == "Out of bounds!";
        broken = station99 && port.Written().empty() ? "" : "raised: " + std::string(error.what());
    }
    // The cache is checked only when the action's own checks passed.
    if (broken.empty()) {
        broken = CheckCache(driver);
    }
    // Nothing of this run stays allocated: the fuzzer takes a run that keeps memory for a leak
    // and checks the whole heap after it.
    port.Clear();
    return broken;
}

} // namespace korvinta
