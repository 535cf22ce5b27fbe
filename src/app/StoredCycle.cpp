/*
 * Converts between a full polling record and the subset that history keeps. StoredCycle copies
 * each kept field listed in RecordFields.h. CycleHasFault rebuilds just enough of a record to ask
 * the alarm rule about unit faults.
 */
#include "app/StoredCycle.h"

#include "app/AlarmRule.h"
#include "app/RecordFields.h"

namespace korvinta {

TStoredCycle StoredCycle(const TSRCParams& params) {
    TStoredCycle cycle;
    for (const TRecordField& field : KeptRecordFields) {
        field.Keep(cycle, field.Value(params));
    }
    for (const TConditionerField& field : KeptConditionerFields) {
        // Conditioners are indexed from 1 in TSRCParams and from 0 in TStoredCycle's UnitStates.
        for (int n = 1; n <= MaxConditioners; ++n) {
            field.Keep(cycle, n, field.Value(params.Conditioners[n]));
        }
    }
    return cycle;
}

bool CycleHasFault(const TStoredCycle& cycle) {
    TSRCParams params;
    params.ConditionerCount = cycle.ConditionerCount;
    for (int n = 1; n <= MaxConditioners; ++n) {
        params.Conditioners[n].UnitState = cycle.UnitStates[static_cast<std::size_t>(n - 1)];
    }
    // Every unit's alarm bit is set, so a fault is found whichever causes the operator enabled.
    std::uint16_t everyUnit = 0;
    for (int n = 1; n <= MaxConditioners; ++n) {
        everyUnit |= ConditionerAlarmBit(n);
    }
    return !FindAlarmCauses(params, everyUnit).FaultyConditioners.empty();
}

} // namespace korvinta
