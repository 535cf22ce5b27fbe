/*
 * Builds the journal's events for operator acts: an alarm acknowledgement, and a write of the
 * switching period or the limit temperature that shows the old and new value and, if the write
 * failed, its cause.
 */
#include "app/OperatorActs.h"

#include "app/AlarmRule.h"
#include "app/ControllerTexts.h"
#include "app/CycleFailure.h"
#include "app/RegisterMap.h"

#include <algorithm>

namespace korvinta {
namespace {

std::string By(const std::string& login) {
    return " (" + login + ")";
}

} // namespace

TJournalEvent AcknowledgementEvent(const std::vector<std::string>& causes,
                                   const std::string& login) {
    return JournalEvent(jeAlarmAcknowledged, JoinedTexts(causes, "; ") + By(login));
}

std::optional<TJournalEvent> ParamWriteEvent(const TWriteOutcome& write, std::int32_t oldValue,
                                             const std::string& login) {
    const bool failed = write.Failure.Cause != fcNone;
    // A failed write is recorded even when it asked for the value already held; only a successful
    // unchanged write is dropped.
    if (!failed && write.Value == oldValue) {
        return std::nullopt;
    }
    TJournalEventKind kind = jeOther;
    // Set by the register case below: minutes are shown as a duration, the limit as a temperature.
    std::string (*valueText)(std::int32_t) = nullptr;
    switch (write.Register) {
    case SwitchPeriodRegister:
        kind = failed ? jeSwitchPeriodWriteFailed : jeSwitchPeriodChanged;
        valueText = [](std::int32_t minutes) {
            // A negative minute count becomes 0 before the unsigned cast, so -5 is formatted as 0.
            return FormatDuration(static_cast<std::uint32_t>(std::max(0, minutes)));
        };
        break;
    case LimitTemperatureRegister:
        kind = failed ? jeLimitWriteFailed : jeLimitChanged;
        valueText = [](std::int32_t celsius) { return TemperatureText(celsius); };
        break;
    default:
        return std::nullopt;
    }
    std::string subject = valueText(oldValue) + " → " + valueText(write.Value) + By(login);
    if (failed) {
        subject += ": " + FailureCauseText(write.Failure);
    }
    return JournalEvent(kind, subject);
}

} // namespace korvinta
