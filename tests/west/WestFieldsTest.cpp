/*
 * Tests the controller's ASCII fields and frames one level below the driver: the station field,
 * the value field, the parameter table, the request layouts, the execute-reply check and the
 * scan-table reply. A value field is four digits and a code. Codes 0 to 3 give the decimal places
 * of a positive value and 5 to 8 those of a negative one, while 4 and 9 are invalid, so "12346" is
 * -123.4. Encoding and decoding are checked against each other. The scan-table tests split a reply
 * into its fixed header and a continuation whose length the header decides.
 */
#include "west/WestFields.h"
#include "west/WestParameters.h"
#include "west/WestReplies.h"
#include "west/WestRequests.h"
#include "west/WestScanTable.h"
#include "west/WestTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace korvinta {
namespace {

// Helpers converting between text and the byte arrays and vectors the field functions take.
std::string Text(const TWestValueField& field) {
    return {field.begin(), field.end()};
}

std::string Text(const BYTES& bytes) {
    return {bytes.begin(), bytes.end()};
}

BYTES Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Decodes the first five bytes only, so the text must be at least that long.
TWestValue Decode(const std::string& text) {
    const BYTES bytes = Bytes(text);
    return DecodeValue(std::span<const std::uint8_t>(bytes).first<5>());
}

TWestAddressField Address(std::uint8_t address) {
    TWestAddressField field{};
    EncodeAddress(address, field);
    return field;
}

TEST(WestAddressField, TwoDigitsTensFirst) {
    EXPECT_EQ(Address(7), (TWestAddressField{'0', '7'}));
    EXPECT_EQ(Address(1), (TWestAddressField{'0', '1'}));
    EXPECT_EQ(Address(98), (TWestAddressField{'9', '8'}));
}

// For a station outside 1 to 98 the encoder throws before touching the field, which keeps its
// earlier contents.
TEST(WestAddressField, OutsideOneTo98IsOutOfBounds) {
    for (std::uint8_t address : {0, 99, 100, 255}) {
        TWestAddressField field{'x', 'x'};
        try {
            EncodeAddress(address, field);
            ADD_FAILURE() << int{address} << " was encoded";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "Out of bounds!");
        }
        EXPECT_EQ(field, (TWestAddressField{'x', 'x'})) << int{address};
    }
}

struct TEncodeCase {
    double Value;
    std::int32_t Decimals;
    TProtocolIOResult Result;
    const char* Field; // when Result is ioOk
};

TEST(WestValueField, Encoding) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Automatic decimals take as many places as fit in four digits: three below 10, two below 100,
    // one below 1000, none below 10000. So 12.5 becomes 1250 with code 2, and 0 becomes 0000 with
    // code 3. A fixed count must fit too: 250 with one decimal is 2500, but 2500 would need 25000.
    const TEncodeCase cases[] = {
        {12.5, AutomaticDecimals, ioOk, "12502"},
        {-3.7, AutomaticDecimals, ioOk, "37008"},
        {0, AutomaticDecimals, ioOk, "00003"},
        {250, 1, ioOk, "25001"},
        {2500, 1, ioIllegalValue, nullptr},
        {99.99, 2, ioOk, "99992"},
        {150, 2, ioIllegalValue, nullptr},
        // Automatic decimals by magnitude, at each boundary.
        {9999, AutomaticDecimals, ioOk, "99990"},
        {1000, AutomaticDecimals, ioOk, "10000"},
        {999.9, AutomaticDecimals, ioOk, "99991"},
        {100, AutomaticDecimals, ioOk, "10001"},
        {10, AutomaticDecimals, ioOk, "10002"},
        {9.999, AutomaticDecimals, ioOk, "99993"},
        {-9999, AutomaticDecimals, ioOk, "99995"},
        {-1000, AutomaticDecimals, ioOk, "10005"},
        {-999.9, AutomaticDecimals, ioOk, "99996"},
        {-100, AutomaticDecimals, ioOk, "10006"},
        {-99.99, AutomaticDecimals, ioOk, "99997"},
        {-10, AutomaticDecimals, ioOk, "10007"},
        {-0.001, AutomaticDecimals, ioOk, "00018"},
        // Nearest whole number of the scaled value, halves away from zero.
        {0.0005, AutomaticDecimals, ioOk, "00013"},
        {1.23456, AutomaticDecimals, ioOk, "12353"},
        {7.25, 1, ioOk, "00731"},
        {-7.25, 1, ioOk, "00736"},
        {12.5, 0, ioOk, "00130"},
        {-0.0, 0, ioOk, "00000"},
        // Rounding that would need a fifth digit: automatic decimals give up one place, fixed
        // decimals and the top range cannot.
        {9.9996, AutomaticDecimals, ioOk, "10002"},
        {99.996, AutomaticDecimals, ioOk, "10001"},
        {-9.9996, AutomaticDecimals, ioOk, "10007"},
        {999.96, AutomaticDecimals, ioOk, "10000"},
        {9999.6, AutomaticDecimals, ioIllegalValue, nullptr},
        {-9999.6, AutomaticDecimals, ioIllegalValue, nullptr},
        {999.99, 1, ioIllegalValue, nullptr},
        {9999.5, 0, ioIllegalValue, nullptr},
        // Out of range of four digits, or no number.
        {10000, AutomaticDecimals, ioIllegalValue, nullptr},
        {-10000, AutomaticDecimals, ioIllegalValue, nullptr},
        {10000, 0, ioIllegalValue, nullptr},
        {1, 4, ioIllegalValue, nullptr},
        {1, -2, ioIllegalValue, nullptr},
        {nan, AutomaticDecimals, ioIllegalValue, nullptr},
        {nan, 1, ioIllegalValue, nullptr},
        {inf, AutomaticDecimals, ioIllegalValue, nullptr},
        {-inf, 2, ioIllegalValue, nullptr},
    };
    // Prefilled with 'x' so the check can show that a refused value leaves the field untouched.
    for (const TEncodeCase& c : cases) {
        TWestValueField field{'x', 'x', 'x', 'x', 'x'};
        const TProtocolIOResult result = EncodeValue(c.Value, c.Decimals, field);
        EXPECT_EQ(result, c.Result) << c.Value << " with " << c.Decimals;
        EXPECT_EQ(Text(field), c.Result == ioOk ? c.Field : "xxxxx")
            << c.Value << " with " << c.Decimals;
    }
}

struct TDecodeCase {
    const char* Field;
    TProtocolIOResult Result;
    double Value;
    std::uint8_t DecimalPlaces;
};

TEST(WestValueField, Decoding) {
    const TDecodeCase cases[] = {
        {"02501", ioOk, 25.0, 1},         {"12340", ioOk, 1234, 0},
        {"12342", ioOk, 12.34, 2},        {"12343", ioOk, 1.234, 3},
        {"12345", ioOk, -1234, 0},        {"12346", ioOk, -123.4, 1},
        {"12347", ioOk, -12.34, 2},       {"12348", ioOk, -1.234, 3},
        {"99990", ioOk, 9999, 0},         {"00000", ioOk, 0, 0},
        {"<?\?>1", ioIllegalValue, 0, 0}, {"<?\?>x", ioIllegalValue, 0, 0},
        {"12344", ioCommError, 0, 0},     {"12349", ioCommError, 0, 0},
        {"1234 ", ioCommError, 0, 0},     {" 1234", ioCommError, 0, 0},
        {"12:40", ioCommError, 0, 0},     {"<?\?=1", ioCommError, 0, 0},
        {"-1230", ioCommError, 0, 0},
    };
    for (const TDecodeCase& c : cases) {
        const TWestValue value = Decode(c.Field);
        EXPECT_EQ(value.Result, c.Result) << c.Field;
        EXPECT_DOUBLE_EQ(value.Value, c.Value) << c.Field;
        EXPECT_EQ(value.DecimalPlaces, c.DecimalPlaces) << c.Field;
    }
}

TEST(WestValueField, EncodedValuesDecodeToThemselves) {
    // Each value fits exactly in its chosen decimals; one such as 1.23456 would come back rounded
    // to 1.235.
    for (double value : {0.0, 0.001, 1.5, -2.25, 12.5, 99.99, -99.99, 123.4, -999.9, 9999.0}) {
        TWestValueField field{};
        ASSERT_EQ(EncodeValue(value, AutomaticDecimals, field), ioOk) << value;
        const TWestValue decoded = DecodeValue(field);
        EXPECT_EQ(decoded.Result, ioOk) << value;
        EXPECT_DOUBLE_EQ(decoded.Value, value);
    }
}

// Replies are matched back to a parameter by its identifier, so identifiers must differ. None may
// be a digit or ']', which the scan-table request uses.
TEST(WestParameterTable, IdentifiersAreDistinctAndNeverDigits) {
    for (std::size_t i = 0; i < WestParameters.size(); ++i) {
        const char id = WestParameters[i].Identifier;
        EXPECT_FALSE(id >= '0' && id <= '9') << i;
        EXPECT_NE(id, ']') << i; // the scan table's
        for (std::size_t j = i + 1; j < WestParameters.size(); ++j) {
            EXPECT_NE(id, WestParameters[j].Identifier) << i << " and " << j;
        }
    }
    // Spot checks: index 1 is the parameter the driver tests read, and index 18 has the two fixed
    // decimals the driver write test relies on for 99.99.
    EXPECT_EQ(WestParameters[1].Identifier, 'M');
    EXPECT_EQ(WestParameters[11].Identifier, '[');
    EXPECT_EQ(WestParameters[12].Identifier, '\\');
    EXPECT_EQ(WestParameters[13].Identifier, '^');
    EXPECT_EQ(WestParameters[18].Decimals, 2);
    EXPECT_EQ(WestParameters[27].Identifier, 'Z');
}

TEST(WestRequests, Layouts) {
    const TWestAddressField address = Address(5);
    const TWestValueField value{'1', '2', '5', '0', '2'};
    // A read carries '?'; a send carries '#' and the value; the acceptance echo drops the '#' and
    // adds 'I'; execute is just 'I'; the scan table is asked for with ']' and '?'.
    EXPECT_EQ(Text(ReadRequest(address, 'M')), "L05M?*");
    EXPECT_EQ(Text(SendRequest(address, 'S', value)), "L05S#12502*");
    EXPECT_EQ(Text(SendAcceptance(address, 'S', value)), "L05S12502I*");
    EXPECT_EQ(Text(ExecuteRequest(address, 'S')), "L05SI*");
    EXPECT_EQ(Text(ScanTableRequest(address)), "L05]?*");
    EXPECT_EQ(ReadRequest(address, 'M'), (BYTES{0x4C, 0x30, 0x35, 0x4D, 0x3F, 0x2A}));
}

TEST(WestReplies, ExecuteIsRefusedOnlyByNAtByte8Or9) {
    // Only bytes 8 and 9, counted from zero, decide a refusal, so a reply full of 'N' elsewhere
    // still passes.
    EXPECT_EQ(ExamineExecuteReply(Bytes("L05S1250N2*")), ioIllegalFunction);
    EXPECT_EQ(ExamineExecuteReply(Bytes("L05S12502N*")), ioIllegalFunction);
    EXPECT_EQ(ExamineExecuteReply(Bytes("L05S12502A*")), ioOk);
    EXPECT_EQ(ExamineExecuteReply(Bytes("NNNNNNNNxx*")), ioOk);
}

// Scan-table replies, header and continuation joined, for controller 5.
struct TScanCase {
    const char* Name;
    std::string Reply;
    TProtocolIOResult HeaderResult;
    std::uint32_t Continuation; // bytes after the header, when it is good
    TProtocolIOResult Result;
};

TEST(WestScanTable, Layouts) {
    // The header is the station and "]2", then '0' for four fields or '5' for five. The
    // continuation holds the five-character fields plus "A*": 4×5+2 = 22. The short form has a
    // one-digit station, so its six header bytes already hold the first field's first character
    // and 21 remain. Count code '1', or a header without "]2", is refused before the fields are
    // read.
    const TScanCase cases[] = {
        {"long, four fields", "L05]20" + ScanFields + "A*", ioOk, 22, ioOk},
        {"short, four fields", "L5]20" + ScanFields + "A*", ioOk, 21, ioOk},
        // With five fields the fourth is not used.
        {"long, five fields", "L05]25" + ScanFields.substr(0, 15) + "77770" + "00010A*", ioOk, 27,
         ioOk},
        {"short, five fields", "L5]25" + ScanFields.substr(0, 15) + "77770" + "00010A*", ioOk, 26,
         ioOk},
        {"blank after the header", "L05]20 " + ScanFields + "A", ioOk, 22, ioCommError},
        {"no end mark", "L05]20" + ScanFields + "A#", ioOk, 22, ioCommError},
        {"bad code in a field",
         "L05]20" + ScanFields.substr(0, 9) + "9" + ScanFields.substr(10) + "A*", ioOk, 22,
         ioCommError},
        {"bad unused field", "L05]25" + ScanFields.substr(0, 15) + "7x770" + "00010A*", ioOk, 27,
         ioCommError},
        {"too short", "L05]20" + ScanFields, ioOk, 22, ioCommError},
        {"other controller", "L06]20" + ScanFields + "A*", ioCommError, 0, ioCommError},
        {"count code 1", "L05]21" + ScanFields + "A*", ioCommError, 0, ioCommError},
        {"not a table", "L05]30" + ScanFields + "A*", ioCommError, 0, ioCommError},
    };
    const TWestAddressField address = Address(5);
    // Expected values of the four used fields, taken from the shared ScanFields text. In
    // five-field replies the fifth field "00010", decoding as 1, is used instead of the skipped
    // fourth.
    const double values[] = {20.0, 25.0, 500.0, 1};
    for (const TScanCase& c : cases) {
        const BYTES reply = Bytes(c.Reply);
        const auto header = std::span<const std::uint8_t>(reply).first<WestScanHeaderLength>();
        const TWestScanHeader examined = ExamineScanHeader(header, address);
        EXPECT_EQ(examined.Result, c.HeaderResult) << c.Name;
        if (examined.Result == ioOk) {
            EXPECT_EQ(ScanContinuationLength(examined), c.Continuation) << c.Name;
        }
        // Both header forms are six bytes long, so the continuation starts at offset 6 in every
        // case.
        const TWestScanTable table =
            ExamineScanTable(header, examined, std::span<const std::uint8_t>(reply).subspan(6));
        EXPECT_EQ(table.Result, c.Result) << c.Name;
        if (table.Result == ioOk) {
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(table.Parameters[i].Result, ioOk) << c.Name << " " << i;
                EXPECT_DOUBLE_EQ(table.Parameters[i].Value, values[i]) << c.Name << " " << i;
            }
        }
    }
}

TEST(WestScanTable, NoValueMarkerStaysWithItsParameter) {
    const BYTES reply =
        Bytes("L05]20" + ScanFields.substr(0, 5) + "<?\?>1" + ScanFields.substr(10) + "A*");
    const auto header = std::span<const std::uint8_t>(reply).first<WestScanHeaderLength>();
    const TWestScanHeader examined = ExamineScanHeader(header, Address(5));
    const TWestScanTable table =
        ExamineScanTable(header, examined, std::span<const std::uint8_t>(reply).subspan(6));
    ASSERT_EQ(table.Result, ioOk);
    EXPECT_EQ(table.Parameters[0].Result, ioOk);
    EXPECT_EQ(table.Parameters[1].Result, ioIllegalValue);
    EXPECT_EQ(table.Parameters[2].Result, ioOk);
    EXPECT_EQ(table.Parameters[3].Result, ioOk);
}

} // namespace
} // namespace korvinta
