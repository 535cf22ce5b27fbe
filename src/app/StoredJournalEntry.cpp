#include "app/StoredJournalEntry.h"

#include "app/AlarmRule.h"

namespace korvinta {

TStoredCycle StoredCycle(const TSRCParams& params) {
    TStoredCycle cycle;
    cycle.State = params.State;
    cycle.ConditionerCount = params.ConditionerCount;
    cycle.LimitTemperature = params.LimitTemperature;
    cycle.InternalTemperature = params.InternalTemperature;
    cycle.ExternalTemperature = params.ExternalTemperature;
    cycle.SensorMode = params.SensorMode;
    cycle.SwitchPeriod = params.SwitchPeriod;
    cycle.FirmwareVersion = params.FirmwareVersion;
    for (int n = 1; n <= MaxConditioners; ++n) {
        cycle.UnitStates[static_cast<std::size_t>(n - 1)] = params.Conditioners[n].UnitState;
    }
    return cycle;
}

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
    for (int n = 1; n <= MaxConditioners; ++n) {
        stored.States[static_cast<std::size_t>(n - 1)] =
            journal.Cell(row, JournalFirstConditionerColumn + n - 1);
    }
    stored.Limit = journal.Cell(row, JournalLimitColumn);
    stored.Sensor = journal.Cell(row, JournalSensorColumn);
    if (params != nullptr) {
        stored.Cycle = StoredCycle(*params);
    }
    return stored;
}

bool CycleHasFault(const TStoredCycle& cycle) {
    TSRCParams params;
    params.ConditionerCount = cycle.ConditionerCount;
    for (int n = 1; n <= MaxConditioners; ++n) {
        params.Conditioners[n].UnitState = cycle.UnitStates[static_cast<std::size_t>(n - 1)];
    }
    std::uint16_t everyUnit = 0;
    for (int n = 1; n <= MaxConditioners; ++n) {
        everyUnit |= ConditionerAlarmBit(n);
    }
    return !FindAlarmCauses(params, everyUnit).FaultyConditioners.empty();
}

} // namespace korvinta
