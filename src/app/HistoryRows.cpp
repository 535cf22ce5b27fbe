/*
 * Presents a shared, fixed list of stored entries as journal rows, giving back the texts each
 * entry kept when it was stored; only the failure detail is built anew from the stored cycle
 * failure.
 */
#include "app/HistoryRows.h"

#include "app/CycleFailure.h"
#include "app/Journal.h"

namespace korvinta {

THistoryRows::THistoryRows(std::shared_ptr<const TStoredEntries> entries)
    : entries_(std::move(entries)) {}

std::string THistoryRows::Cell(std::size_t row, int column) const {
    const TStoredJournalEntry& entry = Entry(row);
    switch (column) {
    case JournalTimeColumn:
        return entry.TimeText;
    case JournalEventColumn:
        return entry.Event;
    case JournalLimitColumn:
        return entry.Limit;
    case JournalSensorColumn:
        return entry.Sensor;
    default:
        // The columns from the first conditioner up to the limit are the nine states: column 2
        // reads States[0].
        if (column >= JournalFirstConditionerColumn && column < JournalLimitColumn) {
            return entry.States[static_cast<std::size_t>(column - JournalFirstConditionerColumn)];
        }
        return {};
    }
}

std::string THistoryRows::Detail(std::size_t row) const {
    const TStoredJournalEntry& entry = Entry(row);
    return entry.Failure ? CycleFailureNote(*entry.Failure) : std::string();
}

} // namespace korvinta
