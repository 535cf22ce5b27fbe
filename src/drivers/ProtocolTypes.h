#pragma once

// What tags, protocol drivers and the driver threads exchange.

#include "platform/DateTime.h"
#include "platform/Delegate.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace korvinta {

// Every value crosses the tag/driver boundary as one of these: one element per protocol item (a
// bit as 0 or 1, a register as its unsigned 16-bit value). Empty means "no values".
using TArrayOfDouble = std::vector<double>;

// Result of one protocol operation. The numbers are fixed.
enum TProtocolIOResult : std::uint8_t {
    ioNone = 0,
    ioDriverError = 1,
    ioCommError = 2,
    ioOk = 3,
    ioTimeOut = 4,
    ioIllegalFunction = 5,
    ioIllegalRegAddress = 6,
    ioIllegalValue = 7,
    ioPLCError = 8,
    ioTagError = 9,
    ioNullDriver = 10,
    ioIllegalRequest = 11,
    ioIllegalStationAddress = 12,
    ioObjectNotExists = 13,
    ioObjectAccessNotAllowed = 14,
    ioIllegalMemoryAddress = 15,
    ioUnknownError = 16,
    ioEmptyPacket = 17,
    ioPartialOk = 18,
    ioAcknowledge = 19,
    ioBusy = 20,
    ioNACK = 21,
    ioMemoryParityError = 22,
    ioGatewayUnavailable = 23,
    ioDeviceGatewayFailedToRespond = 24,
    ioReadOnlyProtocol = 25
};

// The identifier of a result, e.g. "ioOk".
const char* ProtocolIOResultName(TProtocolIOResult result);

// What a result delivered to a tag answers.
enum TTagCommand : std::uint8_t {
    tcScanRead = 0,
    tcScanWrite = 1,
    tcRead = 2,
    tcWrite = 3,
    tcInternalUpdate = 4
};

// The type of a tag value or of one protocol item.
enum TTagType : std::uint8_t {
    pttDefault = 0,
    pttShortInt = 1,
    pttByte = 2,
    pttSmallInt = 3,
    pttWord = 4,
    pttLongInt = 5,
    pttDWord = 6,
    pttFloat = 7,
    pttInt64 = 8,
    pttQWord = 9,
    pttDouble = 10
};

// Where every result reaches a tag: (Values, ValuesTimeStamp, TagCommand, LastResult, OffSet).
using TTagCommandCallBack =
    TMethod<void(const TArrayOfDouble& values, TDateTime valuesTimeStamp, TTagCommand tagCommand,
                 TProtocolIOResult lastResult, std::int32_t offSet)>;

// One tag's data area, built by the tag and handed to the driver by value.
struct TTagRec {
    std::int32_t Rack = 0;
    std::int32_t Slot = 0;
    std::int32_t Station = 0;
    std::int32_t File_DB = 0;
    std::int32_t Address = 0;
    std::int32_t SubElement = 0;
    std::int32_t Size = 0;
    std::int32_t OffSet = 0;
    std::int32_t TagOffSet = 0;
    std::string AddressText;
    std::int32_t ReadFunction = 0;
    std::int32_t WriteFunction = 0;
    std::int32_t Retries = 0;
    std::int32_t UpdateTime = 0;
    TTagCommandCallBack CallBack;
};

// Cached values of one tag record, as a driver reports them.
struct TScanReadRec {
    TArrayOfDouble Values;
    TDateTime ValuesTimestamp = 0;
    std::uint32_t ReadsOK = 0;
    std::uint32_t ReadFaults = 0;
    TProtocolIOResult QueryResult = ioNone;
    std::int32_t OffSet = 0;
    std::int32_t TagOffSet = 0;
};

// One queued write.
struct TScanWriteRec {
    std::uint32_t RequestID = 0;
    TTagRec TagRec;
    TArrayOfDouble ValuesToWrite;
    TProtocolIOResult WriteResult = ioNone;
    TDateTime ValueTimeStamp = 0;
};

// One result for the update thread to deliver.
struct TScanUpdateRec {
    TTagCommandCallBack CallBack;
    TDateTime ValueTimeStamp = 0;
    TProtocolIOResult LastResult = ioNone;
    TArrayOfDouble Values;
};
using TArrayOfScanUpdateRec = std::vector<TScanUpdateRec>;

// What a driver hands its threads.
using TScanReadProc = TMethod<void(TObject* sender, std::int32_t& needSleep)>;
using TScanWriteProc = TMethod<TProtocolIOResult(const TTagRec& tag, const TArrayOfDouble& values)>;
using TGetValues = TMethod<void(const TTagRec& tag, TScanReadRec& values)>;
// Answers how many ms the update thread may sleep, or NothingDue to sleep until woken.
using TGetMultipleValues = TMethod<std::int32_t(TArrayOfScanUpdateRec& multiValues)>;
using TScanWorkCheck = TMethod<bool()>;

// No registered tag will fall due without a wake-up (none is registered, or the port is closed).
constexpr std::int32_t NothingDue = std::numeric_limits<std::int32_t>::max();

} // namespace korvinta
