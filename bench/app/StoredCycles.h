#pragma once

// Journal entries as the window stores them over long spans, for the store's and the history
// page's benchmarks: a controller with six air conditioners polled every 20 seconds.

#include "app/Journal.h"
#include "app/SRCParams.h"
#include "app/StoredJournalEntry.h"

#include <ctime>
#include <vector>

namespace korvinta {

constexpr std::time_t CyclePeriod = 20;
constexpr std::time_t Week = 7 * 24 * 3600;

// Cycle i as the controller reports it, temperatures and faults moving with i.
inline TSRCParams Cycle(std::size_t i) {
    TSRCParams params;
    params.ConditionerCount = 6;
    params.LimitTemperature = 40;
    params.InternalTemperature = static_cast<std::int16_t>(22 + i / 180 % 6);
    params.ExternalTemperature = static_cast<std::int16_t>(-10 + i / 90 % 25);
    params.SwitchPeriod = 60;
    params.FirmwareVersion = 0x0102;
    for (int n = 1; n <= MaxConditioners; ++n) {
        params.Conditioners[n].UnitState = n > 6 ? 255 : (n + i / 180) % 3 == 0 ? 1 : 0;
    }
    return params;
}

// Entries first .. first + count - 1, entry i at start + 20 i: mostly polling cycles, now and
// then an event without one.
inline std::vector<TStoredJournalEntry> Entries(std::time_t start, std::size_t first,
                                                std::size_t count) {
    TJournal journal;
    std::vector<TStoredJournalEntry> entries;
    entries.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) {
        const std::time_t when = start + static_cast<std::time_t>(i) * CyclePeriod;
        if (i % 1000 == 999) {
            journal.Add(when, JournalEvent(jePortLost, "/dev/ttyUSB0"), nullptr);
            entries.push_back(StoredJournalEntry(journal, 0, nullptr));
        } else {
            const TSRCParams params = Cycle(i);
            journal.Add(when, JournalEvent(jeRequest), &params);
            entries.push_back(StoredJournalEntry(journal, 0, &params));
        }
    }
    return entries;
}

} // namespace korvinta
