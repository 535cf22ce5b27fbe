#include "west/WestASCIIDriver.h"

#include "drivers/PortResult.h"
#include "platform/Exception.h"
#include "platform/YieldThread.h"
#include "ports/CommPort.h"
#include "tags/PLCTagNumber.h"
#include "west/WestReplies.h"
#include "west/WestRequests.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

namespace korvinta {
namespace {

// Command delays handed to the port with each exchange.
constexpr std::uint32_t ReadDelay = 5;
constexpr std::uint32_t WriteDelay = 10;
constexpr std::uint32_t ScanDelay = 10;

// Every tag is given 32 bits, whatever its kind or direction.
constexpr std::uint8_t ItemBits = 32;

// West ASCII keeps one answer of its own: a port error is ioDriverError, not ioCommError.
TProtocolIOResult MapPortResult(TIOResult result) {
    return result == iorPortError ? ioDriverError : ProtocolResultOfPort(result);
}

const TPLCTagNumber& NumberTag(TComponent* tagObj) {
    // Any other tag kind fails the cast and raises an exception.
    const auto* tag = dynamic_cast<const TPLCTagNumber*>(tagObj);
    if (tag == nullptr) {
        throw Exception(
            "This driver supports only TPLCTagNumber. TPLCBlock and TPLCString aren't supported!");
    }
    return *tag;
}

// Whether the tag names a parameter the device table can hold.
bool InDeviceTable(const TPLCTagNumber& tag) {
    return IsWestStation(tag.PLCStation()) && IsWestParameter(tag.MemAddress());
}

std::int32_t Interval(const TPLCTagNumber& tag) {
    // A refresh time above the int32 maximum is clamped to that maximum, so the narrowing cannot
    // make it negative.
    return static_cast<std::int32_t>(
        std::min<TRefreshTime>(tag.RefreshTime(), std::numeric_limits<std::int32_t>::max()));
}

std::int64_t ElapsedMs(const TWestRegister& reg) {
    return MilliSecondsBetween(Now(), reg.LastUpdate);
}

bool IsDue(const TWestRegister& reg) {
    // A register with no scan times is never due; otherwise it is due once the time since its last
    // update reaches MinScanTime.
    return !reg.ScanTimes.empty() && ElapsedMs(reg) >= reg.MinScanTime;
}

// Holds the port for one owner across the two halves of a scan table; released on every path.
class TPortReservation {
public:
    TPortReservation(TCommPortDriver& port, std::uint32_t owner) : port_(port), owner_(owner) {
        port_.Lock(owner_); // when another owner holds it, our commands wait at its lock gate
    }
    ~TPortReservation() { Release(); }
    TPortReservation(const TPortReservation&) = delete;
    TPortReservation& operator=(const TPortReservation&) = delete;

    void Release() {
        // Unlocks only while this owner still holds the lock, so an early Release followed by the
        // destructor leaves another owner's lock alone.
        if (port_.LockedBy() == owner_) {
            port_.Unlock(owner_);
        }
    }

private:
    TCommPortDriver& port_;
    std::uint32_t owner_;
};

// Whether a tag record names a station and a parameter; nothing is sent when it does not.
TProtocolIOResult CheckRecord(const TTagRec& tagRec) {
    // The station is checked first, so a record wrong in both is reported as an illegal station.
    if (!IsWestStation(tagRec.Station)) {
        return ioIllegalStationAddress;
    }
    if (!IsWestParameter(tagRec.Address)) {
        return ioIllegalRegAddress;
    }
    return ioOk;
}

TWestScanTable FailedScan(TProtocolIOResult result) {
    TWestScanTable table;
    table.Result = result;
    return table;
}

} // namespace

TWestASCIIDriver::TWestASCIIDriver(TComponent* owner) : TProtocolDriver(owner) {
    // This enables ScanStep's read of the nearest candidate when nothing is due.
    SetReadSomethingAlways(true);
}

void TWestASCIIDriver::BeforeDestruction() {
    // Set before the base's teardown, so that a scan still running on another thread stops and
    // discards the exchanges in progress.
    destroying_.store(true);
    TProtocolDriver::BeforeDestruction();
}

std::uint8_t TWestASCIIDriver::ProtocolItemBits(TComponent* /*tag*/, bool /*isWrite*/,
                                                TTagType& /*protocolTagType*/) {
    return ItemBits;
}

bool TWestASCIIDriver::TagBuilderAvailable() {
    return true;
}

void TWestASCIIDriver::AttachTagEntry(TComponent* tagObj, bool /*tagValid*/) {
    const TPLCTagNumber& tag = NumberTag(tagObj);
    const bool valid = InDeviceTable(tag);
    // The base refuses a tag that is registered already; asking it first keeps the intervals
    // in step with the registered tags.
    TProtocolDriver::AttachTagEntry(tagObj, valid);
    if (valid) {
        devices_.AddInterval(static_cast<std::uint8_t>(tag.PLCStation()),
                             static_cast<std::int32_t>(tag.MemAddress()), Interval(tag));
    }
}

void TWestASCIIDriver::DetachTagEntry(TComponent* tagObj) {
    const TPLCTagNumber& tag = NumberTag(tagObj);
    // Only a registered tag has an interval to give back.
    if (InDeviceTable(tag) && HasTag(tagObj)) {
        devices_.RemoveInterval(static_cast<std::uint8_t>(tag.PLCStation()),
                                static_cast<std::int32_t>(tag.MemAddress()), Interval(tag));
    }
    TProtocolDriver::DetachTagEntry(tagObj);
}

void TWestASCIIDriver::FetchCachedValues(const TTagRec& tagRec, TScanReadRec& values) {
    // A rejected record or an unknown station leaves values untouched.
    if (CheckRecord(tagRec) != ioOk) {
        return;
    }
    const TWestDevice* device = devices_.Find(tagRec.Station);
    if (device == nullptr) {
        return;
    }
    const TWestRegister& reg = device->Registers[static_cast<std::size_t>(tagRec.Address)];
    values.Values.assign(1, reg.LastValue);
    values.QueryResult = reg.LastReadResult;
    values.ValuesTimestamp = reg.LastUpdate;
}

TProtocolIOResult TWestASCIIDriver::DeviceRead(const TTagRec& tagRec, TArrayOfDouble& values,
                                               bool /*sync*/) {
    // Cleared first, so a rejected record returns no values.
    values.clear();
    if (const TProtocolIOResult checked = CheckRecord(tagRec); checked != ioOk) {
        return checked;
    }
    const auto address = static_cast<std::uint8_t>(tagRec.Station);
    const auto index = static_cast<std::size_t>(tagRec.Address);
    values.assign(1, 0.0);
    const TWestValue read = ReadParameter(address, WestParameters[index].Identifier);
    values[0] = read.Value;
    // A read for a station no tag registered still goes to the port, but its result is not cached.
    if (TWestDevice* device = devices_.Find(address)) {
        TWestRegister& reg = device->Registers[index];
        // A failed read keeps the last value and time but records the failure, so
        // FetchCachedValues serves the old value with the bad result.
        if (read.Result == ioOk) {
            reg.LastValue = read.Value;
            reg.DecimalPlaces = read.DecimalPlaces;
            reg.LastUpdate = Now();
        }
        reg.LastReadResult = read.Result;
    }
    return read.Result;
}

TProtocolIOResult TWestASCIIDriver::DeviceWrite(const TTagRec& tagRec, const TArrayOfDouble& values,
                                                bool /*sync*/) {
    if (const TProtocolIOResult checked = CheckRecord(tagRec); checked != ioOk) {
        return checked;
    }
    const auto address = static_cast<std::uint8_t>(tagRec.Station);
    const auto index = static_cast<std::size_t>(tagRec.Address);
    const TWestParameter& parameter = WestParameters[index];
    TWestDevice* device = devices_.Find(address);
    std::int32_t decimals = parameter.Decimals;
    // If the station is unknown, AutomaticDecimals itself is passed on to EncodeValue.
    if (decimals == AutomaticDecimals && device != nullptr) {
        // As many decimals as the controller sent with its last value.
        decimals = device->Registers[index].DecimalPlaces;
    }
    const TProtocolIOResult result =
        values.empty() ? ioIllegalValue
                       : WriteParameter(address, parameter.Identifier, decimals, values[0]);
    if (device != nullptr) {
        TWestRegister& reg = device->Registers[index];
        if (result == ioOk) {
            // The written value is cached as the register's value; DecimalPlaces keeps what the
            // last read gave.
            reg.LastValue = values[0];
            reg.LastUpdate = Now();
        }
        reg.LastWriteResult = result;
    }
    return result;
}

TProtocolIOResult TWestASCIIDriver::Exchange(TCommPortDriver& port, TIOCommandKind cmd,
                                             const BYTES& request, std::uint32_t bytesToRead,
                                             std::uint32_t commandDelay, TIOPacket& packet) {
    // A return of 0 means the port did not run the command; the failure is recorded and no packet
    // result is read.
    if (port.ExecuteIOCommand(cmd, static_cast<std::uint32_t>(request.size()), request, bytesToRead,
                              DriverID(), commandDelay, &packet, {}, {}) == 0) {
        RecordFailure(PortNotRunning(port));
        return ioDriverError;
    }
    RecordFailure(PacketFailure(packet, port));
    if (cmd != iocRead) {
        // For an exchange that sends, a failed send is reported before the reply's result.
        if (const TProtocolIOResult written = MapPortResult(packet.WriteResult); written != ioOk) {
            return written;
        }
    }
    return MapPortResult(packet.ReadResult);
}

TWestValue TWestASCIIDriver::ReadParameter(std::uint8_t address, char identifier) {
    TWestAddressField field{};
    EncodeAddress(address, field);
    const BYTES request = ReadRequest(field, identifier);
    TCommPortDriver* port = CommunicationPort();
    if (port == nullptr) {
        return {0, 0, ioNullDriver};
    }
    TIOPacket packet;
    const TProtocolIOResult result =
        Exchange(*port, iocWriteRead, request, WestReplyLength, ReadDelay, packet);
    if (result != ioOk) {
        return {0, 0, result};
    }
    const TWestValue value = ExamineReadReply(packet.ReadBuffer, field, identifier);
    if (value.Result != ioOk) {
        // A good exchange with an unacceptable reply is recorded as a bad reply.
        RecordFailure({fcBadReply, 0, value.Result, 0, {}});
    }
    return value;
}

TProtocolIOResult TWestASCIIDriver::WriteParameter(std::uint8_t address, char identifier,
                                                   std::int32_t decimals, double value) {
    TWestAddressField field{};
    EncodeAddress(address, field);
    TWestValueField valueField{};
    // The value is encoded before the port is touched, so a value that cannot be encoded is
    // refused without any I/O.
    if (const TProtocolIOResult encoded = EncodeValue(value, decimals, valueField);
        encoded != ioOk) {
        return encoded;
    }
    TCommPortDriver* port = CommunicationPort();
    if (port == nullptr) {
        return ioNullDriver;
    }
    TIOPacket packet;
    TProtocolIOResult result =
        Exchange(*port, iocWriteRead, SendRequest(field, identifier, valueField), WestReplyLength,
                 WriteDelay, packet);
    if (result != ioOk) {
        return result;
    }
    // A write has two exchanges: send the value, then execute it. Execute is sent only when the
    // reply matches the expected acceptance.
    if (!IsSendAccepted(packet.ReadBuffer, SendAcceptance(field, identifier, valueField))) {
        return ioCommError; // the value is not executed
    }
    result = Exchange(*port, iocWriteRead, ExecuteRequest(field, identifier), WestReplyLength,
                      WriteDelay, packet);
    if (result != ioOk) {
        return result;
    }
    return ExamineExecuteReply(packet.ReadBuffer);
}

TWestScanTable TWestASCIIDriver::ScanDevice(std::uint8_t address) {
    TWestAddressField field{};
    EncodeAddress(address, field);
    const BYTES request = ScanTableRequest(field);
    TCommPortDriver* port = CommunicationPort();
    if (port == nullptr) {
        return FailedScan(ioNullDriver);
    }
    // No other owner's command may come between the two halves of the reply.
    TPortReservation reservation(*port, DriverID());
    TIOPacket header;
    TProtocolIOResult result =
        Exchange(*port, iocWriteRead, request, WestScanHeaderLength, ScanDelay, header);
    // Teardown during the exchange turns any reply into a driver error.
    if (destroying_.load()) {
        result = ioDriverError;
    }
    if (result != ioOk) {
        return FailedScan(result);
    }
    // Only the header's fixed length is examined; the continuation's length comes from it.
    const auto headerBytes =
        std::span<const std::uint8_t>(header.ReadBuffer).first<WestScanHeaderLength>();
    const TWestScanHeader examined = ExamineScanHeader(headerBytes, field);
    if (examined.Result != ioOk) {
        return FailedScan(examined.Result);
    }
    TIOPacket rest;
    // A read-only exchange with no request collects the rest of the table the header announced.
    result = Exchange(*port, iocRead, {}, ScanContinuationLength(examined), ScanDelay, rest);
    if (destroying_.load()) {
        result = ioDriverError;
    }
    // Released before the table is parsed, since parsing needs no port.
    reservation.Release();
    if (result != ioOk) {
        return FailedScan(result);
    }
    return ExamineScanTable(headerBytes, examined, rest.ReadBuffer);
}

void TWestASCIIDriver::ScanStep(TObject* /*sender*/, std::int32_t& needSleep) {
    if (destroying_.load()) {
        // The thread yields without touching needSleep.
        YieldThread();
        return;
    }
    struct TCandidate {
        std::size_t Device;
        std::int32_t Index;
        std::int64_t Elapsed;
    };
    std::optional<TCandidate> candidate;
    bool readSomething = false;
    TWestDevices& devices = devices_.Devices();
    for (std::size_t d = 0; d < devices.size(); ++d) {
        TWestDevice& device = devices[d];
        // Registers with scan times get ioIllegalStationAddress, so their tags see why no value
        // arrives.
        if (!IsWestAddress(device.Address)) {
            // The address cannot be sent: the tags learn it from their result, and the devices
            // after this one are still scanned.
            for (TWestRegister& reg : device.Registers) {
                if (!reg.ScanTimes.empty()) {
                    reg.LastReadResult = ioIllegalStationAddress;
                }
            }
            continue;
        }
        std::int32_t first = 0;
        // Example: if two of the first WestScanParameters registers are due, one scan table reads
        // all of them and the single reads start after them. If only one is due, it is read on its
        // own with the rest.
        const auto due = std::count_if(device.Registers.begin(),
                                       device.Registers.begin() + WestScanParameters, IsDue);
        if (due >= 2) {
            ScanParameters0To3(device);
            readSomething = true;
            first = static_cast<std::int32_t>(WestScanParameters);
        }
        for (std::int32_t index = first; index < WestParameterCount; ++index) {
            const TWestRegister& reg = device.Registers[static_cast<std::size_t>(index)];
            if (reg.ScanTimes.empty()) {
                continue;
            }
            const std::int64_t elapsed = ElapsedMs(reg);
            if (elapsed >= reg.MinScanTime) {
                ReadForScan(device.Address, index);
                readSomething = true;
            } else if (!candidate || elapsed > candidate->Elapsed) {
                candidate = TCandidate{d, index, elapsed};
            }
        }
    }
    // When the candidate is read, needSleep is left unset; otherwise the step asks to sleep.
    if (!readSomething && ReadSomethingAlways() && candidate) {
        // Nothing was due: read the parameter closest to being due.
        ReadForScan(devices[candidate->Device].Address, candidate->Index);
        return;
    }
    needSleep = 1;
}

void TWestASCIIDriver::ScanParameters0To3(TWestDevice& device) {
    const TWestScanTable table = ScanDevice(device.Address);
    // One time stamp is shared by every register the table fills.
    const TDateTime stamp = Now();
    for (std::size_t i = 0; i < WestScanParameters; ++i) {
        TWestRegister& reg = device.Registers[i];
        if (table.Result != ioOk) {
            // A failed table marks every register with its result but keeps their old values.
            reg.LastReadResult = table.Result;
            continue;
        }
        const TWestValue& value = table.Parameters[i];
        if (value.Result == ioOk) {
            reg.LastValue = value.Value;
            reg.DecimalPlaces = value.DecimalPlaces;
            reg.LastUpdate = stamp;
        }
        reg.LastReadResult = value.Result;
    }
}

void TWestASCIIDriver::ReadForScan(std::uint8_t address, std::int32_t index) {
    TTagRec tagRec;
    tagRec.Station = address;
    tagRec.Address = index;
    TArrayOfDouble values;
    // Going through DeviceRead caches the result in the register as a tag read would; the values
    // themselves are discarded.
    DeviceRead(tagRec, values, false);
}

} // namespace korvinta
