/*
 * Fixes the numeric value of every TProtocolIOResult, the names ProtocolIOResultName gives, and
 * how queued request records default and copy.
 */
#include "drivers/ProtocolTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace korvinta {
namespace {

// Each enumerator is checked against its number, so reordering or inserting one fails here. A
// value outside the enum, such as 99, is named "?", and a fresh TScanWriteRec starts as ioNone.
TEST(ProtocolTypes, EveryResultKeepsItsNumberAndName) {
    const std::pair<TProtocolIOResult, int> numbers[] = {{ioNone, 0},
                                                         {ioDriverError, 1},
                                                         {ioCommError, 2},
                                                         {ioOk, 3},
                                                         {ioTimeOut, 4},
                                                         {ioIllegalFunction, 5},
                                                         {ioIllegalRegAddress, 6},
                                                         {ioIllegalValue, 7},
                                                         {ioPLCError, 8},
                                                         {ioTagError, 9},
                                                         {ioNullDriver, 10},
                                                         {ioIllegalRequest, 11},
                                                         {ioIllegalStationAddress, 12},
                                                         {ioObjectNotExists, 13},
                                                         {ioObjectAccessNotAllowed, 14},
                                                         {ioIllegalMemoryAddress, 15},
                                                         {ioUnknownError, 16},
                                                         {ioEmptyPacket, 17},
                                                         {ioPartialOk, 18},
                                                         {ioAcknowledge, 19},
                                                         {ioBusy, 20},
                                                         {ioNACK, 21},
                                                         {ioMemoryParityError, 22},
                                                         {ioGatewayUnavailable, 23},
                                                         {ioDeviceGatewayFailedToRespond, 24},
                                                         {ioReadOnlyProtocol, 25}};
    for (const auto& [result, number] : numbers) {
        EXPECT_EQ(static_cast<int>(result), number);
    }
    EXPECT_STREQ(ProtocolIOResultName(ioOk), "ioOk");
    EXPECT_STREQ(ProtocolIOResultName(ioReadOnlyProtocol), "ioReadOnlyProtocol");
    EXPECT_STREQ(ProtocolIOResultName(static_cast<TProtocolIOResult>(99)), "?");
    EXPECT_EQ(TScanWriteRec{}.WriteResult, ioNone);
}

// Assigning a TTagRec into the queued record copies AddressText. Changing the original afterwards
// leaves the queued text as "DB1.W4", so a queued request does not depend on the caller's record.
TEST(ProtocolTypes, QueuedRecordOwnsItsAddressText) {
    TTagRec original;
    original.AddressText = "DB1.W4";
    TScanWriteRec queued;
    queued.TagRec = original;
    original.AddressText = "changed";
    EXPECT_EQ(queued.TagRec.AddressText, "DB1.W4");
}

} // namespace
} // namespace korvinta
