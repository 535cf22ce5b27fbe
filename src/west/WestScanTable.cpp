/*
 * Parses a controller's scan-table reply, which carries parameters 0 to 3 in one exchange. The
 * reply arrives in two reads: ExamineScanHeader checks the fixed-length header for the long or
 * short address form and a code for four or five fields, ScanContinuationLength says how many
 * bytes follow, and ExamineScanTable joins both parts. It then checks the verdict and end symbols
 * after the fields and decodes each field into its parameter slot.
 */
#include "west/WestScanTable.h"

#include "west/WestSymbols.h"

#include <vector>

namespace korvinta {
namespace {

// The codes after the scan kind symbol; any other code counts as zero fields and fails the header.
constexpr std::uint8_t FourFields = '0';
constexpr std::uint8_t FiveFields = '5';
constexpr std::size_t FieldLength = 5;
// Where each field goes among parameters 0 to 3; Unused marks the fourth of five.
constexpr std::size_t Unused = WestScanParameters;
constexpr std::array<std::size_t, 4> FourFieldOrder{0, 1, 2, 3};
// In a five-field table the fourth field is decoded, so a malformed one fails the table, but not
// stored; the fifth fills parameter 3.
constexpr std::array<std::size_t, 5> FiveFieldOrder{0, 1, 2, Unused, 3};

std::uint32_t FieldCount(std::uint8_t code) {
    switch (code) {
    case FourFields:
        return 4;
    case FiveFields:
        return 5;
    default:
        return 0;
    }
}

} // namespace

TWestScanHeader ExamineScanHeader(std::span<const std::uint8_t, WestScanHeaderLength> header,
                                  const TWestAddressField& address) {
    TWestScanHeader result;
    std::uint8_t code = 0;
    // An unmatched header leaves code 0, which FieldCount maps to zero fields and ioCommError.
    if (header[0] == WestStart && header[1] == address[0] && header[2] == address[1] &&
        header[3] == WestScanIdentifier && header[4] == WestScanKind) {
        result.LongForm = true;
        code = header[5];
    } else if (header[0] == WestStart && header[1] == address[1] &&
               header[2] == WestScanIdentifier && header[3] == WestScanKind) {
        code = header[4];
    }
    result.FieldCount = FieldCount(code);
    result.Result = result.FieldCount == 0 ? ioCommError : ioOk;
    return result;
}

std::uint32_t ScanContinuationLength(const TWestScanHeader& header) {
    const auto fields = static_cast<std::uint32_t>(FieldLength * header.FieldCount);
    // After the fields come the verdict and end symbols; the short form's header already holds one
    // body byte. Example: four fields need 22 bytes in long form, 21 in short.
    return header.LongForm ? fields + 2 : fields + 1;
}

TWestScanTable ExamineScanTable(std::span<const std::uint8_t, WestScanHeaderLength> header,
                                const TWestScanHeader& examined,
                                std::span<const std::uint8_t> continuation) {
    TWestScanTable table;
    table.Result = ioCommError;
    std::vector<std::uint8_t> body;
    // The short-form header is one byte shorter, so its last byte is the first byte of the first
    // field.
    if (!examined.LongForm) {
        body.push_back(header[5]);
    }
    body.insert(body.end(), continuation.begin(), continuation.end());
    const std::size_t fieldBytes = FieldLength * examined.FieldCount;
    // A failed header passed in also gives ioCommError without any field being read.
    if (examined.Result != ioOk || body.size() < fieldBytes + 2 ||
        body[fieldBytes] != WestAccepted || body[fieldBytes + 1] != WestEnd) {
        return table;
    }
    const std::span<const std::size_t> order = examined.FieldCount == 4
                                                   ? std::span<const std::size_t>(FourFieldOrder)
                                                   : std::span<const std::size_t>(FiveFieldOrder);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const TWestValue value =
            DecodeValue(std::span<const std::uint8_t>(body).subspan(i * FieldLength).first<5>());
        // Only a malformed field fails the table; a no-value marker is stored with its
        // ioIllegalValue for that parameter.
        if (value.Result == ioCommError) {
            return table;
        }
        if (order[i] != Unused) {
            table.Parameters[order[i]] = value;
        }
    }
    table.Result = ioOk;
    return table;
}

} // namespace korvinta
