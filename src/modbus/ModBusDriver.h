#pragma once

#include "drivers/ProtocolDriver.h"
#include "modbus/ModBusPLC.h"
#include "ports/CommTypes.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace korvinta {

class TCommPortDriver;

// A finished exchange as a framing hands it to the interpretation that all framings share.
struct TModBusReplyView {
    std::uint8_t Station = 0; // the request's station
    // Request PDU: function code and data.
    std::span<const std::uint8_t> Request;
    // Reply PDU: function code and what follows; without the frame's check sequence when that
    // was checked.
    std::span<const std::uint8_t> Reply;
};

// The Modbus protocol driver: station memory (four areas per station) that background scanning
// fills, one scan step at a time, and the request/reply exchange with the port that synchronous
// reads and writes use. It does not frame messages: a framing subclass supplies
// SupportsBroadcastWrite, BuildRequest, ParseReply and BytesStillToRead, and sets
// ReplyHeaderLength and FunctionCodeOffset. On its own it builds empty requests, so every read
// and write fails with ioIllegalRequest.
//
// Create it with korvinta::Create and release it through TFree, as every protocol driver.
class TModBusDriver : public TProtocolDriver {
public:
    explicit TModBusDriver(TComponent* owner);

    // Largest gap of unregistered addresses that still joins two registered ones into one read
    // block: coils, discrete inputs, holding and input registers. A new value applies to every
    // known station at once. Any thread may set them.
    std::uint32_t OutputMaxHole() const { return outputMaxHole_.load(); }
    void SetOutputMaxHole(std::uint32_t value);
    std::uint32_t InputMaxHole() const { return inputMaxHole_.load(); }
    void SetInputMaxHole(std::uint32_t value);
    std::uint32_t RegisterMaxHole() const { return registerMaxHole_.load(); }
    void SetRegisterMaxHole(std::uint32_t value);

    // Delay handed to the port with every request that expects a reply (ms).
    std::uint32_t CommandDelay() const { return commandDelay_; }
    // Reply bytes read before the rest of the reply's length is known.
    std::int32_t ReplyHeaderLength() const { return replyHeaderLength_; }
    // Index of the function code in a frame; the station byte is just before it.
    std::int32_t FunctionCodeOffset() const { return functionCodeOffset_; }

    // One entry per station that has (or had) a registered tag, in order of first registration.
    // Read it under the data lock, or while no other thread uses the driver.
    const std::vector<TModBusPLC>& Stations() const { return stations_; }

    // 1 bit (pttDefault) for functions 1, 2, 5, 15; 16 bits (pttWord) for 3, 4, 6, 16; 16 bits
    // and the type unchanged for any other function.
    std::uint8_t ProtocolItemBits(TComponent* tag, bool isWrite,
                                  TTagType& protocolTagType) override;
    // Hands over to the tool of RegisterModBusTagBuilder, if one is registered.
    void RunTagBuilder() override;
    bool TagBuilderAvailable() override;

    // The framing: whether a write to station 0 goes out without waiting for a reply; the whole
    // request frame for a record (empty when it cannot be made); the check and interpretation of
    // a finished exchange; how many reply bytes are still missing after those read so far.
    virtual bool SupportsBroadcastWrite();
    virtual void BuildRequest(const TTagRec& tagRec, const TArrayOfDouble& values, BYTES& request);
    virtual TProtocolIOResult ParseReply(const TIOPacket& packet, TArrayOfDouble& values);
    virtual std::int32_t BytesStillToRead(const BYTES& reply);
    // Why the framing refused a whole reply (ParseReply answered ioCommError).
    virtual TIOFailureCause SpoiledReplyCause(const BYTES& reply) const;
    // Whether a reply header that has arrived answers an earlier request: its rest is read and
    // dropped, and the next reply read in its place.
    virtual bool StaleReply(const BYTES& request, const BYTES& header) const;

protected:
    void AttachTagEntry(TComponent* tagObj, bool tagValid) override;
    void DetachTagEntry(TComponent* tagObj) override;
    void ScanStep(TObject* sender, std::int32_t& needSleep) override;
    void FetchCachedValues(const TTagRec& tagRec, TScanReadRec& values) override;
    TProtocolIOResult DeviceWrite(const TTagRec& tagRec, const TArrayOfDouble& values,
                                  bool sync) override;
    TProtocolIOResult DeviceRead(const TTagRec& tagRec, TArrayOfDouble& values, bool sync) override;

    // For the framing subclass's constructor.
    void SetReplyHeaderLength(std::int32_t value) { replyHeaderLength_ = value; }
    void SetFunctionCodeOffset(std::int32_t value) { functionCodeOffset_ = value; }

    // What a sound reply means: values, the result, and the station memory it updates (values
    // read or written are stored as read; failures are recorded on the blocks the request
    // covered). result is the framing's verdict so far. Call it with the data lock held.
    TProtocolIOResult InterpretReply(const TModBusReplyView& reply, TProtocolIOResult result,
                                     TArrayOfDouble& values);

private:
    TModBusPLC* FindStation(std::int32_t station);
    TModBusPLC& ObtainStation(std::int32_t station);
    // The request/reply exchange with the port; isWrite selects the write variant.
    TProtocolIOResult Exchange(const TTagRec& tagRec, const BYTES& request, bool isWrite,
                               TArrayOfDouble& values);
    TProtocolIOResult Broadcast(TCommPortDriver& port, const BYTES& request);
    bool EchoesRequest(const BYTES& request, const BYTES& reply) const;
    // Why a parsed exchange failed: the rest of the reply, the device's exception, the framing.
    TIOFailure ReplyFailure(TProtocolIOResult result, const TIOPacket& packet,
                            const TCommPortDriver& port) const;
    // Reads the rest of a stale reply and the next reply's header into packet in its place;
    // false when the port ran nothing.
    bool SkipStaleReply(TCommPortDriver& port, TIOPacket& packet, TNotifyEvent before,
                        TNotifyEvent after);
    void ReadRest(TCommPortDriver& port, std::int32_t missing, TIOPacket& packet,
                  TNotifyEvent before, TNotifyEvent after);
    void Flush(TCommPortDriver& port, TNotifyEvent before, TNotifyEvent after);
    void RecordRefusedRead(const TTagRec& tagRec);
    // The port's before- and after-command callbacks of a scan read.
    void ReleaseDataForIO(TObject* sender);
    void RetakeDataAfterIO(TObject* sender);

    bool scanReadActive_ = false; // only inside ScanStep's read; used under the IO lock
    bool dataReleased_ = false;   // between the two callbacks; used under the IO lock
    std::int32_t replyHeaderLength_ = 0;
    std::int32_t functionCodeOffset_ = 0;
    std::atomic<std::uint32_t> outputMaxHole_{50};
    std::atomic<std::uint32_t> inputMaxHole_{50};
    std::atomic<std::uint32_t> registerMaxHole_{10};
    const std::uint32_t commandDelay_ = 5;
    std::vector<TModBusPLC> stations_; // under the data lock
};

} // namespace korvinta
