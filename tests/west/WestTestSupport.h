#pragma once

#include "platform/Object.h"
#include "ports/ScriptedPort.h"
#include "tags/PLCTagNumber.h"
#include "west/WestASCIIDriver.h"

#include <cstdint>
#include <string>

namespace korvinta {

// Parameters 0 to 3 of a scan table as value fields: 20.0, 25.0, 500 and 1.
inline const std::string ScanFields = "02001"
                                      "02501"
                                      "05000"
                                      "00010";

// The protected parts a test reaches.
class TWestDriverProbe : public TWestASCIIDriver {
public:
    using TProtocolDriver::LockedFetchValues;
    using TProtocolDriver::LockedScanStep;
    using TWestASCIIDriver::TWestASCIIDriver;
};

// A driver whose threads never start (AfterConstruction is not run), so the test alone runs its
// scan steps. Released through TFree like any other.
inline TOwned<TWestDriverProbe> QuietDriver() {
    return TOwned<TWestDriverProbe>(new TWestDriverProbe(nullptr));
}

// What a tag record's callback received last.
struct TResultSink {
    int Calls = 0;
    TArrayOfDouble Values;
    TProtocolIOResult Result = ioNone;

    void Take(const TArrayOfDouble& values, TDateTime /*stamp*/, TTagCommand /*command*/,
              TProtocolIOResult result, std::int32_t /*offSet*/) {
        ++Calls;
        Values = values;
        Result = result;
    }

    TTagRec Rec(std::int32_t station, std::int32_t address) {
        TTagRec rec;
        rec.Station = station;
        rec.Address = address;
        rec.CallBack = TTagCommandCallBack::Bind<&TResultSink::Take>(this);
        return rec;
    }
};

// The cached values the update thread would get for one parameter. The record starts with
// marks, so that a record left as it came shows.
inline TScanReadRec Cached(TWestDriverProbe& driver, std::int32_t station, std::int32_t address) {
    TScanReadRec rec;
    rec.Values = {-1, -1};
    rec.QueryResult = ioUnknownError;
    rec.ValuesTimestamp = -1;
    TTagRec tagRec;
    tagRec.Station = station;
    tagRec.Address = address;
    driver.LockedFetchValues(tagRec, rec);
    return rec;
}

inline bool Known(TWestDriverProbe& driver, std::int32_t station, std::int32_t address) {
    return Cached(driver, station, address).QueryResult != ioUnknownError;
}

// A numeric tag registered for scanning with the driver.
inline TOwned<TPLCTagNumber> ScannedTag(TProtocolDriver& driver, std::uint32_t station,
                                        std::uint32_t address, TRefreshTime refreshTime) {
    auto tag = Create<TPLCTagNumber>(nullptr);
    tag->SetPLCStation(station);
    tag->SetMemAddress(address);
    tag->SetRefreshTime(refreshTime);
    tag->SetProtocolDriver(&driver); // AutoRead is on: this registers it
    return tag;
}

} // namespace korvinta
