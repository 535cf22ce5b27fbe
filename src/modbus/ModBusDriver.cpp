/*
 * Keeps per-station Modbus memory in step with the registered tags and runs each read or write as
 * one exchange on the port. Attaching and detaching a tag adds or removes its address range in the
 * station's read area. ScanStep reads the first candidate block through DeviceRead, and
 * FetchCachedValues answers from the same memory. Exchange sends the framing's request, skips
 * stale replies, checks that the reply echoes station and function, reads the rest and hands it to
 * ParseReply, recording a failure cause at each exit. The data lock guards stations_; a scan read
 * gives it up between the port's two callbacks.
 */
#include "modbus/ModBusDriver.h"

#include "drivers/PortResult.h"
#include "modbus/ModBusPdu.h"
#include "modbus/ModBusTagBuilder.h"
#include "modbus/ModBusTagInfo.h"
#include "modbus/ScanCandidates.h"
#include "platform/Thread.h"
#include "platform/YieldThread.h"
#include "ports/CommPort.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace korvinta {
namespace {

// The flush after a reply that does not answer the request reads one byte at a time until the
// line is quiet. A stale frame is at most this long; a line that keeps sending after that is
// left to the next exchange, which flushes again, so no exchange waits for ever.
constexpr int MaxFlushReads = 256;
// Late replies dropped while waiting for the answer to one request; more means a confused peer.
constexpr int MaxStaleReplies = 4;

// Tags outside 1 to 255 are attached as invalid and get no station memory; station 0 is the one
// Exchange may treat as a broadcast.
constexpr std::uint32_t LowestStation = 1;
constexpr std::uint32_t HighestStation = 255;

bool ScannableStation(std::uint32_t station) {
    return station >= LowestStation && station <= HighestStation;
}

// The port locked to one owner for the lifetime of the guard.
class TPortLock {
public:
    TPortLock(TCommPortDriver& port, std::uint32_t owner) : port_(port), owner_(owner) {
        port_.Lock(owner_); // the exchange runs under owner's key whatever the answer
    }
    // The unlock runs on every way out of Exchange, the early returns and an exception included.
    ~TPortLock() { port_.Unlock(owner_); }
    TPortLock(const TPortLock&) = delete;
    TPortLock& operator=(const TPortLock&) = delete;

private:
    TCommPortDriver& port_;
    const std::uint32_t owner_;
};

// The driver's data lock for the lifetime of the guard.
class TDataLockHold {
public:
    explicit TDataLockHold(TProtocolDriver& driver) : driver_(driver) {
        driver_.EnterDataLock(&driver_);
    }
    ~TDataLockHold() { driver_.LeaveDataLock(&driver_); }
    TDataLockHold(const TDataLockHold&) = delete;
    TDataLockHold& operator=(const TDataLockHold&) = delete;

private:
    TProtocolDriver& driver_;
};

// A flag that is set for the lifetime of the guard.
class TRaisedFlag {
public:
    // Used for scanReadActive_: the flag drops again even when the read throws, so a later
    // synchronous read is never taken for a scan read.
    explicit TRaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~TRaisedFlag() { flag_ = false; }
    TRaisedFlag(const TRaisedFlag&) = delete;
    TRaisedFlag& operator=(const TRaisedFlag&) = delete;

private:
    bool& flag_;
};

// A broadcast keeps two answers of its own: a write half never made is ioNone, and a port error
// is ioDriverError (the exchange with a reply maps it to ioCommError).
TProtocolIOResult BroadcastResult(TIOResult writeResult) {
    switch (writeResult) {
    case iorNone:
        return ioNone;
    case iorPortError:
        return ioDriverError;
    default:
        return ProtocolResultOfPort(writeResult);
    }
}

} // namespace

TModBusDriver::TModBusDriver(TComponent* owner) : TProtocolDriver(owner) {
    // With this on, ScanStep reads the first candidate block even when none is due, rather than
    // sleeping.
    SetReadSomethingAlways(true);
}

void TModBusDriver::SetOutputMaxHole(std::uint32_t value) {
    const TDataLockHold hold(*this);
    // exchange stores the value and returns the old one, so the same value leaves every area
    // untouched; the data lock is needed because the loop walks stations_.
    if (outputMaxHole_.exchange(value) != value) {
        for (TModBusPLC& plc : stations_) {
            plc.CoilArea->SetMaxHole(AreaMaxHole(value));
        }
    }
}

void TModBusDriver::SetInputMaxHole(std::uint32_t value) {
    const TDataLockHold hold(*this);
    if (inputMaxHole_.exchange(value) != value) {
        for (TModBusPLC& plc : stations_) {
            plc.InputArea->SetMaxHole(AreaMaxHole(value));
        }
    }
}

void TModBusDriver::SetRegisterMaxHole(std::uint32_t value) {
    const TDataLockHold hold(*this);
    if (registerMaxHole_.exchange(value) != value) {
        for (TModBusPLC& plc : stations_) {
            plc.HoldingArea->SetMaxHole(AreaMaxHole(value));
            plc.InputRegisterArea->SetMaxHole(AreaMaxHole(value));
        }
    }
}

// A linear search by station number; the pointer stays valid only until ObtainStation appends to
// stations_, which may reallocate it.
TModBusPLC* TModBusDriver::FindStation(std::int32_t station) {
    const auto found =
        std::find_if(stations_.begin(), stations_.end(),
                     [station](const TModBusPLC& plc) { return plc.Station == station; });
    return found == stations_.end() ? nullptr : &*found;
}

TModBusPLC& TModBusDriver::ObtainStation(std::int32_t station) {
    if (TModBusPLC* known = FindStation(station)) {
        return *known;
    }
    // A new station takes the hole settings current at this moment and goes to the end, keeping
    // the order of first registration.
    return stations_.emplace_back(station, OutputMaxHole(), InputMaxHole(), RegisterMaxHole());
}

// The caller's tagValid is ignored. The station is created before its area is looked up, so it
// stays even when the tag's function has no area and the tag is attached as invalid.
void TModBusDriver::AttachTagEntry(TComponent* tagObj, bool /*tagValid*/) {
    bool valid = false;
    const std::optional<TModBusTagInfo> info = ModBusTagInfo(tagObj);
    if (info && ScannableStation(info->Station)) {
        TModBusPLC& plc = ObtainStation(static_cast<std::int32_t>(info->Station));
        if (TPLCMemoryManager* area = plc.ReadArea(static_cast<std::int32_t>(info->ReadFunction))) {
            valid = true;
            area->AddRange(info->Address, info->Size, 1, info->ScanTime);
        }
    }
    TProtocolDriver::AttachTagEntry(tagObj, valid);
}

void TModBusDriver::DetachTagEntry(TComponent* tagObj) {
    // Only a registered tag's addresses are ours to remove: another tag's registration of the
    // same addresses must not lose its count.
    const std::optional<TModBusTagInfo> info = ModBusTagInfo(tagObj);
    // A tag attached as invalid added no range, so nothing is removed for it.
    if (info && ScannableStation(info->Station) && HasTag(tagObj)) {
        if (TModBusPLC* plc = FindStation(static_cast<std::int32_t>(info->Station))) {
            if (TPLCMemoryManager* area =
                    plc->ReadArea(static_cast<std::int32_t>(info->ReadFunction))) {
                area->RemoveRange(info->Address, info->Size, 1);
            }
        }
    }
    TProtocolDriver::DetachTagEntry(tagObj);
}

void TModBusDriver::ScanStep(TObject* sender, std::int32_t& needSleep) {
    // A driver that is being destroyed has asked its scan thread to end.
    const auto* scanner = dynamic_cast<const TThread*>(sender);
    // On a terminated scan thread the step only yields and leaves needSleep as it was.
    if (scanner != nullptr && scanner->Terminated()) {
        YieldThread();
        return;
    }
    const TDateTime now = Now();
    // Candidates come from every station at one time stamp, and only the first is read in this
    // step.
    const std::optional<TReqItem> first = FirstCandidate(ScanCandidates(stations_, now), now);
    if (!first || (!first->NeedUpdate && !ReadSomethingAlways())) {
        needSleep = 1;
        return;
    }
    TTagRec rec;
    rec.Station = first->Station;
    rec.Address = first->StartAddress;
    rec.Size = first->Size;
    rec.ReadFunction = first->Function;
    // Raised only around this read; it makes Exchange give up the data lock during port IO, which
    // synchronous reads never do.
    const TRaisedFlag scanRead(scanReadActive_);
    TArrayOfDouble values;
    DeviceRead(rec, values, false); // the reply is in station memory already
}

void TModBusDriver::FetchCachedValues(const TTagRec& tagRec, TScanReadRec& values) {
    // A negative size counts as zero; the buffer grows to size but never shrinks, and every slot,
    // extra ones included, starts at 0.
    const auto size = static_cast<std::size_t>(std::max(tagRec.Size, 0));
    if (values.Values.size() < size) {
        values.Values.resize(size);
    }
    std::fill(values.Values.begin(), values.Values.end(), 0.0);
    TModBusPLC* plc = FindStation(tagRec.Station);
    if (plc == nullptr) {
        values.ValuesTimestamp = Now();
        values.ReadsOK = 0;
        values.ReadFaults = 1;
        values.QueryResult = ioDriverError;
        values.Values.clear();
        return;
    }
    // With no area for the function, nothing is fetched and QueryResult keeps whatever the caller
    // passed in, which then decides the counters below.
    if (TPLCMemoryManager* area = plc->ReadArea(tagRec.ReadFunction)) {
        area->FetchValues(static_cast<std::uint32_t>(tagRec.Address),
                          static_cast<std::uint32_t>(size), 1, values.Values, values.QueryResult,
                          values.ValuesTimestamp);
    }
    const bool ok = values.QueryResult == ioOk;
    values.ReadsOK = ok ? 1 : 0;
    values.ReadFaults = ok ? 0 : 1;
}

TProtocolIOResult TModBusDriver::DeviceWrite(const TTagRec& tagRec, const TArrayOfDouble& values,
                                             bool /*sync*/) {
    // BuildRequest gets the values to write; an empty request ends in ioIllegalRequest inside
    // Exchange.
    BYTES request;
    BuildRequest(tagRec, values, request);
    TArrayOfDouble echoed; // a write reports only its result
    return Exchange(tagRec, request, true, echoed);
}

TProtocolIOResult TModBusDriver::DeviceRead(const TTagRec& tagRec, TArrayOfDouble& values,
                                            bool /*sync*/) {
    // Cleared first, so a failure leaves the caller with no values rather than old ones.
    values.clear();
    BYTES request;
    BuildRequest(tagRec, {}, request);
    return Exchange(tagRec, request, false, values);
}

TProtocolIOResult TModBusDriver::Exchange(const TTagRec& tagRec, const BYTES& request, bool isWrite,
                                          TArrayOfDouble& values) {
    TCommPortDriver* const port = CommunicationPort();
    // A missing port, or one that cannot perform IO, returns before any failure is recorded or any
    // lock taken.
    if (port == nullptr || !port->CanPerformIO()) {
        return ioNullDriver;
    }
    if (request.empty()) {
        // Only a read marks its blocks as refused; a refused write leaves station memory alone.
        if (!isWrite) {
            RecordRefusedRead(tagRec);
        }
        return ioIllegalRequest;
    }
    // Everything after this, the broadcast, the reply reads, stale skipping and flushes, runs with
    // the port locked under the driver's ID.
    const TPortLock portLock(*port, DriverID());
    // Station 0 is a broadcast only when the framing supports it; otherwise a write to it waits
    // for a reply like any other.
    if (isWrite && tagRec.Station == 0 && SupportsBroadcastWrite()) {
        return Broadcast(*port, request);
    }

    // A scan read frees the data lock while the port works, so cached values can be fetched
    // meanwhile. Should the port fail between its two callbacks, the lock is taken back here.
    TNotifyEvent before;
    TNotifyEvent after;
    if (!isWrite && scanReadActive_) {
        before = TNotifyEvent::Bind<&TModBusDriver::ReleaseDataForIO>(this);
        after = TNotifyEvent::Bind<&TModBusDriver::RetakeDataAfterIO>(this);
    }
    // Declared after portLock, so on return the data lock is retaken before the port is unlocked.
    struct TRetakeData {
        TModBusDriver& driver;
        ~TRetakeData() {
            if (driver.dataReleased_) {
                driver.RetakeDataAfterIO(nullptr);
            }
        }
    } const retake{*this};

    TIOPacket packet;
    // The first read asks for only ReplyHeaderLength bytes; the rest, whose length the header
    // tells, comes later. A zero return means the port ran nothing.
    if (port->ExecuteIOCommand(iocWriteRead, static_cast<std::uint32_t>(request.size()), request,
                               static_cast<std::uint32_t>(replyHeaderLength_), DriverID(),
                               CommandDelay(), &packet, before, after) == 0) {
        RecordFailure(PortNotRunning(*port));
        return ioEmptyPacket;
    }
    // At most MaxStaleReplies headers are dropped; after that the header is taken as the answer
    // and judged by EchoesRequest. The base StaleReply never matches, so only a framing that
    // overrides it makes this loop run.
    for (int skipped = 0; packet.ReadResult == iorOK && skipped < MaxStaleReplies &&
                          StaleReply(request, packet.ReadBuffer);
         ++skipped) {
        if (!SkipStaleReply(*port, packet, before, after)) {
            RecordFailure(PortNotRunning(*port));
            return ioEmptyPacket;
        }
    }
    // A read failure, including one met while skipping, ends here with the port's reason recorded.
    if (packet.ReadResult != iorOK) {
        RecordFailure(PacketFailure(packet, *port));
        return ioEmptyPacket;
    }
    const std::int32_t missing = BytesStillToRead(packet.ReadBuffer);
    // A reply for another station or function is flushed off the line, so its remainder cannot be
    // read as the next exchange's reply.
    if (!EchoesRequest(request, packet.ReadBuffer)) {
        Flush(*port, before, after);
        RecordFailure({fcBadReply, 0, ioCommError, 0, {}});
        return ioCommError;
    }
    // Even a rest that fails to arrive is passed on: ParseReply sees the short reply, and
    // ReplyFailure then reports the port's reason.
    if (missing > 0) {
        ReadRest(*port, missing, packet, before, after);
    }
    const TProtocolIOResult result = ParseReply(packet, values);
    RecordFailure(ReplyFailure(result, packet, *port));
    return result;
}

TIOFailure TModBusDriver::ReplyFailure(TProtocolIOResult result, const TIOPacket& packet,
                                       const TCommPortDriver& port) const {
    if (result == ioOk) {
        return {};
    }
    // A failure of the rest read takes precedence over whatever the framing made of the short
    // reply.
    if (TIOFailure failure = PacketFailure(packet, port); failure.Cause != fcNone) {
        return failure; // the rest of the reply did not come
    }
    const BYTES& reply = packet.ReadBuffer;
    if (result == ioCommError) {
        return {SpoiledReplyCause(reply), 0, result, 0, {}};
    }
    const auto function = static_cast<std::size_t>(functionCodeOffset_);
    // Example: with the function code at offset 1, reply 11 83 02 has the exception bit set on
    // 0x83, so the failure is fcException with code 2; the length check keeps that byte inside the
    // reply.
    if (function >= 1 && reply.size() > function + 1 && (reply[function] & 0x80) != 0) {
        return {fcException, reply[function + 1], result, 0, {}};
    }
    return {fcBadReply, 0, result, 0, {}};
}

TIOFailureCause TModBusDriver::SpoiledReplyCause(const BYTES& /*reply*/) const {
    return fcBadReply;
}

TProtocolIOResult TModBusDriver::Broadcast(TCommPortDriver& port, const BYTES& request) {
    TIOPacket packet;
    // No reply length, no delay and no callbacks, so a broadcast never releases the data lock.
    if (port.ExecuteIOCommand(iocWrite, static_cast<std::uint32_t>(request.size()), request, 0,
                              DriverID(), 0, &packet, {}, {}) == 0) {
        RecordFailure(PortNotRunning(port));
        return ioDriverError; // the port closed meanwhile: nothing went out
    }
    RecordFailure(PacketFailure(packet, port));
    return BroadcastResult(packet.WriteResult);
}

bool TModBusDriver::EchoesRequest(const BYTES& request, const BYTES& reply) const {
    // The station byte sits just before the function code, so an offset below 1 leaves nothing to
    // compare.
    if (functionCodeOffset_ < 1) {
        return false;
    }
    const auto function = static_cast<std::size_t>(functionCodeOffset_);
    if (request.size() <= function || reply.size() <= function) {
        return false;
    }
    if (reply[function - 1] != request[function - 1]) {
        return false;
    }
    // Exception replies to functions 1 to 8 are answers too.
    const std::uint8_t code = reply[function];
    // Example: request 11 03 and reply 11 83 agree on station 0x11 and pass as an exception
    // answer; reply 12 03 fails on the station.
    return code == request[function] || (code >= 0x81 && code <= 0x88);
}

void TModBusDriver::ReadRest(TCommPortDriver& port, std::int32_t missing, TIOPacket& packet,
                             TNotifyEvent before, TNotifyEvent after) {
    TIOPacket rest;
    // If the port ran nothing, packet stays as it was and its short buffer goes on to ParseReply.
    if (port.ExecuteIOCommand(iocRead, 0, {}, static_cast<std::uint32_t>(missing), DriverID(), 0,
                              &rest, before, after) == 0) {
        return;
    }
    packet.ReadBuffer.insert(packet.ReadBuffer.end(), rest.ReadBuffer.begin(),
                             rest.ReadBuffer.end());
    packet.BytesReceived += rest.BytesReceived;
    // A failed rest overrides the header's success, so PacketFailure later names the reason.
    if (rest.ReadResult != iorOK) {
        packet.ReadResult = rest.ReadResult;
    }
}

bool TModBusDriver::SkipStaleReply(TCommPortDriver& port, TIOPacket& packet, TNotifyEvent before,
                                   TNotifyEvent after) {
    // The stale reply's remainder is read first, sized by its own header, so the next read starts
    // at the next reply's first byte.
    const std::int32_t missing = BytesStillToRead(packet.ReadBuffer);
    if (missing > 0) {
        TIOPacket rest;
        if (port.ExecuteIOCommand(iocRead, 0, {}, static_cast<std::uint32_t>(missing), DriverID(),
                                  0, &rest, before, after) == 0) {
            return false;
        }
        // Returns true with the failure in packet, so Exchange's loop stops and reports the read
        // failure rather than a port that did not run.
        if (rest.ReadResult != iorOK) {
            packet.ReadResult = rest.ReadResult;
            return true;
        }
    }
    TIOPacket next;
    if (port.ExecuteIOCommand(iocRead, 0, {}, static_cast<std::uint32_t>(replyHeaderLength_),
                              DriverID(), 0, &next, before, after) == 0) {
        return false;
    }
    packet.ReadBuffer = std::move(next.ReadBuffer);
    packet.BytesReceived = next.BytesReceived;
    packet.ReadResult = next.ReadResult;
    return true;
}

bool TModBusDriver::StaleReply(const BYTES& /*request*/, const BYTES& /*header*/) const {
    return false;
}

void TModBusDriver::Flush(TCommPortDriver& port, TNotifyEvent before, TNotifyEvent after) {
    // Ends when the line is quiet, and as soon as the port fails in any other way.
    for (int read = 0; read < MaxFlushReads; ++read) {
        // One byte per read, so a stale frame of up to MaxFlushReads bytes is dropped in as many
        // reads.
        TIOPacket drained;
        if (port.ExecuteIOCommand(iocRead, 0, {}, 1, DriverID(), 0, &drained, before, after) == 0 ||
            drained.ReadResult != iorOK) {
            return;
        }
    }
}

void TModBusDriver::RecordRefusedRead(const TTagRec& tagRec) {
    // A block the protocol cannot read in one request shows why it never gets values.
    TModBusPLC* plc = FindStation(tagRec.Station);
    TPLCMemoryManager* area = plc != nullptr ? plc->ReadArea(tagRec.ReadFunction) : nullptr;
    // Negative addresses and empty sizes are skipped, since the area takes unsigned values.
    if (area != nullptr && tagRec.Address >= 0 && tagRec.Size > 0) {
        area->MarkFault(static_cast<std::uint32_t>(tagRec.Address),
                        static_cast<std::uint32_t>(tagRec.Size), 1, ioIllegalRequest);
    }
}

void TModBusDriver::ReleaseDataForIO(TObject* sender) {
    // The flag is set before the lock is left, so TRetakeData in Exchange retakes the lock should
    // the after callback never run.
    dataReleased_ = true;
    LeaveDataLock(sender);
}

void TModBusDriver::RetakeDataAfterIO(TObject* sender) {
    EnterDataLock(sender);
    dataReleased_ = false;
}

std::uint8_t TModBusDriver::ProtocolItemBits(TComponent* tag, bool isWrite,
                                             TTagType& protocolTagType) {
    const std::optional<TModBusTagInfo> info = ModBusTagInfo(tag);
    // A tag with no Modbus information counts as function 0 and takes the default branch.
    const std::uint32_t function = !info ? 0 : isWrite ? info->WriteFunction : info->ReadFunction;
    switch (function) {
    case mfReadCoils:
    case mfReadDiscreteInputs:
    case mfWriteSingleCoil:
    case mfWriteMultipleCoils:
        protocolTagType = pttDefault;
        return 1;
    case mfReadHoldingRegisters:
    case mfReadInputRegisters:
    case mfWriteSingleRegister:
    case mfWriteMultipleRegisters:
        protocolTagType = pttWord;
        return 16;
    default:
        return 16;
    }
}

void TModBusDriver::RunTagBuilder() {
    const TModBusTagBuilder tool = ModBusTagBuilder();
    if (!tool) {
        TProtocolDriver::RunTagBuilder();
        return;
    }
    tool(*this);
}

bool TModBusDriver::TagBuilderAvailable() {
    // True even with no tool registered, since RunTagBuilder then falls back to the base builder.
    return true;
}

bool TModBusDriver::SupportsBroadcastWrite() {
    // Here a write to station 0 is an ordinary exchange that waits for a reply.
    return false;
}

void TModBusDriver::BuildRequest(const TTagRec& /*tagRec*/, const TArrayOfDouble& /*values*/,
                                 BYTES& request) {
    // An empty request makes Exchange answer ioIllegalRequest and mark a read as refused.
    request.clear();
}

TProtocolIOResult TModBusDriver::ParseReply(const TIOPacket& /*packet*/, TArrayOfDouble& values) {
    values.clear();
    return ioDriverError;
}

std::int32_t TModBusDriver::BytesStillToRead(const BYTES& /*reply*/) {
    // Zero means the header already holds the whole reply, so ReadRest is never called.
    return 0;
}

} // namespace korvinta
