#pragma once

#include "platform/DateTime.h"
#include "ports/CommTypes.h"
#include "ports/IOMonitor.h"

#include <optional>
#include <string>
#include <vector>

namespace korvinta {

// One frame on the line as the bus monitor lists it.
struct TBusMonitorLine {
    TDateTime Stamp = 0;
    bool Sent = false; // true: the program sent it; false: it was received
    BYTES Bytes;
    std::string Result;         // for the operator, e.g. "ошибка CRC"
    bool Ok = true;             // the frame went out or came back as it should
    std::size_t HeaderSize = 0; // leading bytes shown apart from the PDU (the MBAP header)
};

// How the link frames what goes over it.
enum TBusFraming : std::uint8_t {
    bfRtu,   // Modbus RTU: station, PDU, CRC
    bfMbap,  // Modbus TCP: the 7-byte MBAP header, then the PDU
    bfOther, // West ASCII: every read as it came
};

// Turns the port's IO commands into frames. The port reads a Modbus reply in parts (its header,
// then what the header announces), so with RTU and MBAP the parts are joined into one frame,
// which ends when it is whole, when a read fails, or when the next request goes out; the frame
// is then judged (CRC or MBAP header, exception). With another protocol every read is a line of
// its own.
class TBusFrameAssembler {
public:
    explicit TBusFrameAssembler(TBusFraming framing) : framing_(framing) {}

    // The lines these records complete, oldest first; a reply still being read is kept.
    std::vector<TBusMonitorLine> Add(const std::vector<TIOMonitorRecord>& records);
    // Forgets a reply still being read (after a pause in listening its rest means nothing).
    void Reset() { reply_.reset(); }

private:
    struct TReply {
        TDateTime Stamp = 0;
        BYTES Bytes;
        TIOResult Result = iorOK;
    };

    void AddWrite(const TIOMonitorRecord& record, std::vector<TBusMonitorLine>& lines);
    void AddRead(const TIOMonitorRecord& record, std::vector<TBusMonitorLine>& lines);
    bool ReplyWhole() const;
    void EndReply(std::vector<TBusMonitorLine>& lines);

    TBusFraming framing_;
    std::optional<TReply> reply_;
};

// The operator's name of a Modbus exception code, e.g. 2: "Недопустимый адрес данных".
std::string ModBusExceptionName(std::uint8_t code);

} // namespace korvinta
