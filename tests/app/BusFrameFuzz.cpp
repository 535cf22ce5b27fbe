/*
 * Checks the bus monitor's frame assembler against arbitrary input. Fuzz bytes become IO monitor
 * records, and those records are fed to a TBusFrameAssembler in two batches. The resulting lines
 * are then compared with the bytes the records carried. DecodeRecords builds the records,
 * CheckSoundFrame vets each received line the assembler judged whole, and RunBusFrameProperty ties
 * the steps together, returning the first broken promise as text or an empty string when all hold.
 */
#include "app/BusFrameFuzz.h"

#include "app/BusFrameAssembler.h"
#include "app/BusMonitorText.h"
#include "modbus/Crc16.h"

#include <algorithm>
#include <vector>

namespace korvinta {
namespace {

// For MBAP framing every line's HeaderSize must equal this; for the other framings it must be 0.
constexpr std::size_t FuzzMbapHeaderSize = 7;

std::vector<TIOMonitorRecord> DecodeRecords(const std::uint8_t* data, std::size_t size) {
    std::vector<TIOMonitorRecord> records;
    // Byte 0 is the framing, so records start at byte 1.
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::uint8_t control = data[at];
        // The length is clamped to what is left. Example: size 5, at 1, data[2] = 10 gives min(10,
        // 2) = 2 bytes, then at becomes 5 and the loop ends. A control byte with no length byte
        // after it is dropped.
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const BYTES bytes(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        TIOMonitorRecord record;
        // Each record's stamp is 1/86400 above the previous one, so stamps strictly increase in
        // record order.
        record.Stamp = static_cast<double>(records.size()) / 86400.0;
        // Example: control 0x07 gives 7 % 5 = 2.
        record.Command = static_cast<TIOCommandKind>((control & 0x07) % 5);
        // The same bytes fill both halves, so a command with a write and a read half adds them to
        // both the sent and the received totals.
        if (HasWriteHalf(record.Command)) {
            record.Written = bytes;
            record.WriteResult = (control & 0x40) != 0 ? iorTimeOut : iorOK;
        }
        if (HasReadHalf(record.Command)) {
            record.Received = bytes;
            record.ReadResult = static_cast<TIOResult>(((control >> 3) & 0x07) % 5);
        }
        records.push_back(std::move(record));
    }
    return records;
}

// What a line judged whole must be.
std::string CheckSoundFrame(TBusFraming framing, const TBusMonitorLine& line) {
    // Only received lines judged whole are checked.
    if (line.Sent || !line.Ok) {
        return {};
    }
    const BYTES& bytes = line.Bytes;
    if (framing == bfRtu && (bytes.size() < 4 || !CheckCrc16(bytes))) {
        return "an RTU reply with a bad CRC judged whole";
    }
    // Example: bytes[4] = 0 and bytes[5] = 3 require at least 6 + 3 = 9 bytes.
    if (framing == bfMbap &&
        (bytes.size() <= FuzzMbapHeaderSize || bytes[2] != 0 || bytes[3] != 0 ||
         bytes.size() < 6 + ((std::size_t{bytes[4]} << 8) | bytes[5]))) {
        return "a short or foreign MBAP reply judged whole";
    }
    return {};
}

} // namespace

std::string RunBusFrameProperty(const std::uint8_t* data, std::size_t size) {
    // Empty input has nothing to check.
    if (size < 1) {
        return {};
    }
    const auto framing = static_cast<TBusFraming>(data[0] % 3);
    std::vector<TIOMonitorRecord> records = DecodeRecords(data, size);
    BYTES sent;
    BYTES received;
    std::size_t reads = 0;
    for (const TIOMonitorRecord& record : records) {
        sent.insert(sent.end(), record.Written.begin(), record.Written.end());
        received.insert(received.end(), record.Received.begin(), record.Received.end());
        // Each read may yield at most one received line, so this counts the allowed maximum.
        reads += HasReadHalf(record.Command) ? 1 : 0;
    }
    // A last request ends any reply still being read.
    TIOMonitorRecord last;
    // The record has no written bytes, so the sent total stays as counted above.
    last.Command = iocWrite;
    last.WriteResult = iorOK;
    records.push_back(last);

    TBusFrameAssembler assembler(framing);
    // In two batches, as the monitor's reader takes them whenever it likes.
    const auto half = records.begin() + static_cast<std::ptrdiff_t>(records.size() / 2);
    std::vector<TBusMonitorLine> lines = assembler.Add({records.begin(), half});
    const std::vector<TBusMonitorLine> rest = assembler.Add({half, records.end()});
    lines.insert(lines.end(), rest.begin(), rest.end());

    BYTES linesSent;
    BYTES linesReceived;
    std::size_t receivedLines = 0;
    for (const TBusMonitorLine& line : lines) {
        BYTES& into = line.Sent ? linesSent : linesReceived;
        into.insert(into.end(), line.Bytes.begin(), line.Bytes.end());
        receivedLines += line.Sent ? 0 : 1;
        if (line.Result.empty()) {
            return "a line without a result";
        }
        if (line.HeaderSize != (framing == bfMbap ? FuzzMbapHeaderSize : 0)) {
            return "a header size that is not the framing's";
        }
        if (std::string broken = CheckSoundFrame(framing, line); !broken.empty()) {
            return broken;
        }
    }
    if (linesSent != sent) {
        return "sent bytes lost, doubled or reordered";
    }
    if (linesReceived != received) {
        return "received bytes lost, doubled or reordered";
    }
    // RTU and MBAP may give fewer received lines than reads, never more; other framing must give
    // exactly one per read.
    if (receivedLines > reads || (framing == bfOther && receivedLines != reads)) {
        return "more received lines than reads";
    }
    const std::string file = BusMonitorFileText(lines);
    // Example: 3 lines must save as exactly 4 newlines, so a line whose text holds a newline
    // fails.
    if (static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')) != lines.size() + 1) {
        return "a saved line that is not one line";
    }
    return {};
}

} // namespace korvinta
