/*
 * Maps the fixed command and result numbers to their identifier texts, and tells which halves a
 * command kind has; iocNone has neither.
 */
#include "ports/CommTypes.h"

namespace korvinta {

const char* IOResultName(TIOResult result) {
    static const char* const names[] = {"iorOK", "iorTimeOut", "iorNotReady", "iorNone",
                                        "iorPortError"};
    // The enumerator's number indexes the table, whose order matches the fixed numbering; e.g.
    // iorTimeOut (1) gives "iorTimeOut", while 7 gives "?".
    const auto index = static_cast<unsigned>(result);
    return index < sizeof names / sizeof names[0] ? names[index] : "?";
}

const char* IOCommandKindName(TIOCommandKind kind) {
    static const char* const names[] = {"iocNone", "iocRead", "iocReadWrite", "iocWrite",
                                        "iocWriteRead"};
    const auto index = static_cast<unsigned>(kind);
    return index < sizeof names / sizeof names[0] ? names[index] : "?";
}

bool HasWriteHalf(TIOCommandKind kind) {
    return kind == iocWrite || kind == iocWriteRead || kind == iocReadWrite;
}

bool HasReadHalf(TIOCommandKind kind) {
    return kind == iocRead || kind == iocWriteRead || kind == iocReadWrite;
}

} // namespace korvinta
