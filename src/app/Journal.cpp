/*
 * Keeps the operator's journal compactly: an entry stores its time, indices into one shared list
 * of texts, and the raw numbers of its record. Cell builds the shown text from these on each call.
 * Add stores each event and detail text once through EventIndex, and Clear empties the entries and
 * the texts together because entries hold indices into the texts.
 */
#include "app/Journal.h"

#include "app/ConditionerTexts.h"

#include <cstdio>

namespace korvinta {

std::string JournalTimeText(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return {};
    }
    char text[128];
    // The user's own short date, even where it has a two-digit year.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
    const std::size_t length = std::strftime(text, sizeof text, "%x %X", &local);
#pragma GCC diagnostic pop
    // strftime returns 0 when the text does not fit, so such a time stamp comes out empty.
    return std::string(text, length);
}

void TJournal::Add(std::time_t when, const TJournalEvent& event, const TSRCParams* params) {
    TJournalEntry entry;
    entry.Time = when;
    entry.Kind = event.Kind;
    entry.Event = EventIndex(event.Text);
    if (!event.Detail.empty()) {
        entry.Detail = EventIndex(event.Detail);
    }
    if (params != nullptr) {
        entry.HasData = true;
        entry.LimitTemperature = params->LimitTemperature;
        entry.SensorTemperature =
            params->SensorMode == 0 ? params->ExternalTemperature : params->InternalTemperature;
        // Conditioners are numbered from 1 in the record and stored from slot 0.
        for (int n = 1; n <= MaxConditioners; ++n) {
            entry.UnitStates[static_cast<std::size_t>(n - 1)] = params->Conditioners[n].UnitState;
        }
    }
    entries_.push_back(entry);
}

void TJournal::Clear() {
    entries_.clear();
    events_.clear();
    eventIndex_.clear();
}

std::string TJournal::Cell(std::size_t row, int column) const {
    const TJournalEntry& entry = Entry(row);
    if (column == JournalTimeColumn) {
        return JournalTimeText(entry.Time);
    }
    if (column == JournalEventColumn) {
        return events_[entry.Event];
    }
    // For an entry without a record, every column from 2 on is blank, and so is any column outside
    // the thirteen.
    if (!entry.HasData || column < JournalFirstConditionerColumn || column >= JournalColumnCount) {
        return {};
    }
    if (column == JournalLimitColumn) {
        return std::to_string(entry.LimitTemperature);
    }
    if (column == JournalSensorColumn) {
        return std::to_string(entry.SensorTemperature);
    }
    // StateText is given a conditioner whose only field set is the stored state.
    TConditioner unit;
    unit.UnitState =
        entry.UnitStates[static_cast<std::size_t>(column - JournalFirstConditionerColumn)];
    return StateText(unit);
}

std::string TJournal::Detail(std::size_t row) const {
    const TJournalEntry& entry = Entry(row);
    return entry.Detail == TJournalEntry::NoDetail ? std::string() : events_[entry.Detail];
}

std::uint32_t TJournal::EventIndex(std::string_view event) {
    const auto found = eventIndex_.find(event);
    if (found != eventIndex_.end()) {
        return found->second;
    }
    // A new text gets the next index, so indices match positions in events_ and a text seen again
    // returns its first index.
    const auto index = static_cast<std::uint32_t>(events_.size());
    events_.emplace_back(event);
    eventIndex_.emplace(events_.back(), index);
    return index;
}

} // namespace korvinta
