/*
 * Builds the stored form of one journal row. It copies the time, the event and the list's cell
 * texts so they are kept as shown, and adds the raw cycle and the failure when the caller passes
 * them.
 */
#include "app/StoredJournalEntry.h"

namespace korvinta {

TStoredJournalEntry StoredJournalEntry(const TJournal& journal, std::size_t row,
                                       const TSRCParams* params, const TCycleFailure* failure) {
    TStoredJournalEntry stored;
    stored.Time = journal.Entry(row).Time;
    stored.TimeText = journal.Cell(row, JournalTimeColumn);
    stored.Event = journal.EventText(row);
    stored.Kind = journal.Kind(row);
    if (failure != nullptr) {
        stored.Failure = *failure;
    }
    // Conditioner n's state text is in column JournalFirstConditionerColumn + n - 1 and goes to
    // States[n - 1].
    for (int n = 1; n <= MaxConditioners; ++n) {
        stored.States[static_cast<std::size_t>(n - 1)] =
            journal.Cell(row, JournalFirstConditionerColumn + n - 1);
    }
    stored.Limit = journal.Cell(row, JournalLimitColumn);
    stored.Sensor = journal.Cell(row, JournalSensorColumn);
    // A null params leaves Cycle empty, just as a null failure leaves Failure empty.
    if (params != nullptr) {
        stored.Cycle = StoredCycle(*params);
    }
    return stored;
}

} // namespace korvinta
