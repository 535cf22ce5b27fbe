#include "app/HistoryRows.h"

#include "app/CycleFailure.h"
#include "app/Journal.h"

#include <set>
#include <string_view>

namespace korvinta {
namespace {

// What the event filter lists the entry under.
std::string_view FilterItem(const TStoredJournalEntry& entry) {
    const std::string_view group = JournalEventGroup(entry.Kind);
    return group.empty() ? std::string_view(entry.Event) : group;
}

} // namespace

THistoryRows::THistoryRows(std::shared_ptr<const TStoredEntries> newestFirst)
    : entries_(std::move(newestFirst)) {
    rows_.resize(entries_->size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i] = static_cast<std::uint32_t>(i);
    }
}

THistoryRows::THistoryRows(std::shared_ptr<const TStoredEntries> newestFirst,
                           const std::string& event)
    : entries_(std::move(newestFirst)) {
    for (std::size_t i = 0; i < entries_->size(); ++i) {
        if (FilterItem((*entries_)[i]) == event) {
            rows_.push_back(static_cast<std::uint32_t>(i));
        }
    }
}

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

std::vector<std::string> THistoryRows::Events() const {
    std::set<std::string_view> found;
    for (const TStoredJournalEntry& entry : *entries_) {
        found.insert(FilterItem(entry));
    }
    return {found.begin(), found.end()};
}

} // namespace korvinta
