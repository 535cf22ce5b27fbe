#pragma once

// A journal entry as the journal store keeps it: the texts the journal list showed, so history
// reads as it was seen even if the text rules change later, and the raw record of the polling
// cycle behind it (TStoredCycle).

#include "app/CycleFailure.h"
#include "app/Journal.h"
#include "app/RegisterMap.h"
#include "app/SRCParams.h"
#include "app/StoredCycle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace korvinta {

struct TStoredJournalEntry {
    std::time_t Time = 0; // UTC seconds
    std::string TimeText; // the local time as the list showed it
    std::string Event;
    TJournalEventKind Kind = jeOther;
    std::array<std::string, MaxConditioners> States; // empty without a record
    std::string Limit;
    std::string Sensor;
    std::optional<TStoredCycle> Cycle;
    std::optional<TCycleFailure> Failure; // a failed request's first failed read

    bool operator==(const TStoredJournalEntry&) const = default;
};

// The entry at `row` of the journal with the texts the list shows for it; `params` is the record
// it was added with, if any, and `failure` why its request failed.
TStoredJournalEntry StoredJournalEntry(const TJournal& journal, std::size_t row,
                                       const TSRCParams* params,
                                       const TCycleFailure* failure = nullptr);

} // namespace korvinta
