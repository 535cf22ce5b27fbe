/*
 * Builds the IO log's text: a head of time stamp, command name and "Result=", then, for each half
 * of the command, its result and a hex dump of that half's buffer.
 */
#include "ports/IOLogLines.h"

#include <cstdio>

namespace korvinta {
namespace {

std::string ReadLine(const std::string& head, const TIOPacket& packet) {
    return head + IOResultName(packet.ReadResult) + ", Received: " + HexDump(packet.ReadBuffer) +
           "\r\n";
}

std::string WriteLine(const std::string& head, const TIOPacket& packet) {
    return head + IOResultName(packet.WriteResult) +
           ", Written:    " + HexDump(packet.WriteBuffer) + "\r\n";
}

} // namespace

std::string HexDump(const BYTES& buffer) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(buffer.size() * 3);
    for (const std::uint8_t byte : buffer) {
        // High nibble, then low nibble: 0x3A gives "3A ", so {0x3A, 0x05} gives "3A 05 " with a
        // trailing blank.
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
        text += ' ';
    }
    return text;
}

std::string IOLogTimeStamp(TDateTime stamp) {
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d", DecodeDateTime(stamp).Millisecond);
    return FormatDateTime("%b-%d %H:%M:%S", stamp) + millis;
}

std::string FormatIOLogLines(TIOCommandKind cmd, const TIOPacket& packet, TDateTime stamp) {
    const std::string head = IOLogTimeStamp(stamp) + ", " + IOCommandKindName(cmd) + ", Result=";
    switch (cmd) {
    case iocRead:
        return ReadLine(head, packet);
    // Lines follow the order of the halves: iocReadWrite logs its read line before its write line.
    case iocReadWrite:
        return ReadLine(head, packet) + WriteLine(head, packet);
    case iocWrite:
        return WriteLine(head, packet);
    case iocWriteRead:
        return WriteLine(head, packet) + ReadLine(head, packet);
    // iocNone and any number outside the enumeration fall through to an empty result.
    case iocNone:
        break;
    }
    return {};
}

} // namespace korvinta
