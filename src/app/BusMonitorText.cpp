/*
 * Formats bus monitor lines as text: the time with milliseconds, the direction, the hex bytes with
 * the MBAP header set apart, and the result. For the saved file these are joined by tabs under a
 * caption line.
 */
#include "app/BusMonitorText.h"

#include "ports/IOLogLines.h"

#include <cstdio>

namespace korvinta {

std::string BusMonitorTimeText(TDateTime stamp) {
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d", DecodeDateTime(stamp).Millisecond);
    return FormatDateTime("%H:%M:%S", stamp) + millis;
}

std::string BusMonitorDirectionText(bool sent) {
    return sent ? "передано" : "принято";
}

std::string BusMonitorBytesText(const BYTES& bytes, std::size_t headerSize) {
    std::string text = HexDump(bytes);
    if (!text.empty()) {
        text.pop_back(); // the blank after the last byte
    }
    // Each byte takes three characters with its blank.
    if (headerSize > 0 && bytes.size() > headerSize) {
        // Example: with a header of 7, "| " goes in at character 21, just after the seventh byte's
        // blank.
        text.insert(3 * headerSize, "| ");
    }
    return text;
}

std::string BusMonitorFileText(const std::vector<TBusMonitorLine>& lines) {
    std::string text = "Время\tНаправление\tБайты\tРезультат\n";
    // The 64 characters per line only save reallocations; longer lines still fit.
    text.reserve(lines.size() * 64);
    for (const TBusMonitorLine& line : lines) {
        text += BusMonitorTimeText(line.Stamp) + '\t' + BusMonitorDirectionText(line.Sent) + '\t' +
                BusMonitorBytesText(line.Bytes, line.HeaderSize) + '\t' + line.Result + '\n';
    }
    return text;
}

} // namespace korvinta
