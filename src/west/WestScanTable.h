#pragma once

#include "west/WestFields.h"

#include <array>
#include <cstdint>
#include <span>

namespace korvinta {

// The scan table: one request answers parameters 0 to 3 of a controller. The reply is read in
// two halves, a header of six bytes and the rest.
//
// Layout of the whole reply, in both forms:
//   header   L, the address (two digits, or the second digit only), ], 2, the count code
//            (0: four value fields follow, 5: five)
//   fields   the value fields one after another, in the order of parameters 0, 1, 2, 3; with
//            five fields the fourth is not used and the fifth is parameter 3
//   end      A, *
// The fields start right after the count code. After a short header the six header bytes
// already hold the first character of the first field, so the continuation is one byte shorter
// than after a long header: 5·fields + 2 bytes after a long header, 5·fields + 1 after a short
// one. No blank or other separator comes between the parts.
inline constexpr std::uint32_t WestScanHeaderLength = 6;
inline constexpr std::size_t WestScanParameters = 4;

struct TWestScanHeader {
    TProtocolIOResult Result = ioNone;
    bool LongForm = false;
    std::uint32_t FieldCount = 0;
};

struct TWestScanTable {
    TProtocolIOResult Result = ioNone;
    // Parameters 0 to 3, each with its own result.
    std::array<TWestValue, WestScanParameters> Parameters{};
};

// ioCommError for a header in neither form or with an unknown count code.
TWestScanHeader ExamineScanHeader(std::span<const std::uint8_t, WestScanHeaderLength> header,
                                  const TWestAddressField& address);

// Bytes to read after a good header.
std::uint32_t ScanContinuationLength(const TWestScanHeader& header);

// The values of a good header's reply; ioCommError when the reply does not end in A, * where the
// layout puts them or when a field is not a value field.
TWestScanTable ExamineScanTable(std::span<const std::uint8_t, WestScanHeaderLength> header,
                                const TWestScanHeader& examined,
                                std::span<const std::uint8_t> continuation);

} // namespace korvinta
