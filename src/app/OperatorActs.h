#pragma once

// The journal's record of what the operator did, each ending in who did it: "… (<login>)".

#include "app/JournalEvent.h"
#include "app/WriteOutcome.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvinta {

// "Тревога квитирована: <causes, joined by "; "> (<login>)".
TJournalEvent AcknowledgementEvent(const std::vector<std::string>& causes,
                                   const std::string& login);

// A write of the switching period or the limit temperature, with the value the controller held
// before: "Изменён период переключения: 2 ч 30 мин → 3 ч 30 мин (operator)"; a failed one
// "Ошибка записи периода переключения: 2 ч 30 мин → 3 ч 30 мин (operator): нет ответа". Nothing
// for a write that left the value as it was (the dialog writes both on every apply), nor for
// other registers.
std::optional<TJournalEvent> ParamWriteEvent(const TWriteOutcome& write, std::int32_t oldValue,
                                             const std::string& login);

} // namespace korvinta
