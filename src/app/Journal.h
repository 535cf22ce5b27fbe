#pragma once

// The event journal the operator sees: one entry per event, newest first, thirteen columns.
// An entry keeps only what its texts are made of (about sixty bytes), so a journal of a million
// entries stays small, and adding one costs the same however long the journal is.

#include "app/JournalEvent.h"
#include "app/JournalRows.h"
#include "app/RegisterMap.h"
#include "app/SRCParams.h"
#include "app/TextHash.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvinta {

// Columns: time stamp, event, air conditioners 1..9, limit, sensor.
constexpr int JournalColumnCount = 13;
constexpr int JournalTimeColumn = 0;
constexpr int JournalEventColumn = 1;
constexpr int JournalFirstConditionerColumn = 2; // air conditioner n is column n + 1
constexpr int JournalLimitColumn = 11;
constexpr int JournalSensorColumn = 12;

// The captions of all thirteen columns, in order. Inline: the spreadsheet writer's module has its
// own copy.
inline const std::array<std::string, JournalColumnCount>& JournalCaptions() {
    static const std::array<std::string, JournalColumnCount> captions = {
        "Дата / Время",          "Событие",       "Кондиционер 1", "Кондиционер 2",
        "Кондиционер 3",         "Кондиционер 4", "Кондиционер 5", "Кондиционер 6",
        "Кондиционер 7",         "Кондиционер 8", "Кондиционер 9", "Температура предельная",
        "Температура по датчику"};
    return captions;
}

// The time stamp of an entry: the user's short date, one blank, the user's long time (strftime
// "%x %X" under LC_TIME).
std::string JournalTimeText(std::time_t when);

struct TJournalEntry {
    std::time_t Time = 0;
    std::uint32_t Event = 0;         // index into the journal's texts
    std::uint32_t Detail = NoDetail; // index into the journal's texts
    TJournalEventKind Kind = jeOther;
    static constexpr std::uint32_t NoDetail = 0xFFFFFFFF;
    bool HasData = false;
    std::int16_t LimitTemperature = 0;
    std::int16_t SensorTemperature = 0; // the external sensor when SensorMode is 0, else internal
    std::array<std::int32_t, MaxConditioners> UnitStates{};
};

class TJournal final : public TJournalRows {
public:
    // Adds an entry at the top; with a record, the nine state texts, the limit and the sensor.
    void Add(std::time_t when, const TJournalEvent& event, const TSRCParams* params);
    void Clear();

    std::size_t Count() const override { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    // Row 0 is the newest entry.
    const TJournalEntry& Entry(std::size_t row) const {
        return entries_[entries_.size() - 1 - row];
    }
    const std::string& EventText(std::size_t row) const { return events_[Entry(row).Event]; }
    // The text of one cell, as the list shows it and the writers save it.
    std::string Cell(std::size_t row, int column) const override;
    TJournalEventKind Kind(std::size_t row) const override { return Entry(row).Kind; }
    std::string Detail(std::size_t row) const override;

private:
    std::uint32_t EventIndex(std::string_view event);

    // Oldest first, so adding appends; in blocks, so a long journal never moves its entries.
    std::deque<TJournalEntry> entries_;
    // Event texts and details are few ("Запрос параметров", one per port and kind, a cause per
    // register); each is kept once.
    std::vector<std::string> events_;
    std::unordered_map<std::string, std::uint32_t, TTextHash, std::equal_to<>> eventIndex_;
};

} // namespace korvinta
