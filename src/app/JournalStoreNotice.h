#pragma once

// What the journal store tells the operator, once each: that it cannot write, or that it found
// its file damaged, moved it aside and started a new one.

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvinta {

struct TJournalStoreNotice {
    enum TKind : std::uint8_t { Failed, MovedAside };
    TKind Kind = Failed;
    std::string Reason;            // Failed: the system's reason
    std::filesystem::path MovedTo; // MovedAside: where the damaged file now is

    bool operator==(const TJournalStoreNotice&) const = default;
};

// The status bar's text.
std::string JournalStoreNoticeText(const TJournalStoreNotice& notice);

} // namespace korvinta
