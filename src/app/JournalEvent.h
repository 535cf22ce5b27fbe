#pragma once

// The journal's events by kind, and the one place that makes their texts. Colours, the store and
// the history page go by the kind, never by searching the text.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvinta {

// Stored by number: the numbers never change.
enum TJournalEventKind : std::uint8_t {
    jeOther = 0,         // a text of no known kind (from an old store)
    jeStart = 1,         // "Запуск программы"
    jeConnected = 2,     // "Подключение к " + port
    jeConnectFailed = 3, // "Ошибка подключения к " + port
    jeDisconnected = 4,  // "Отключение от " + port
    jeRequest = 5,       // "Запрос параметров"
    jeRequestFailed = 6, // "Ошибка запроса параметров"
    jePortLost = 7,      // "Потеря связи с " + port
    jePortRestored = 8,  // "Подключение к " + port, after a loss
    jeSoundLost = 9,     // "Нет звука: " + reason
    jeSoundBack = 10,    // "Звуковая система доступна"
    // The operator's acts, each ending in who did it: "… (<login>)".
    jeAlarmAcknowledged = 11, // "Тревога квитирована: " + causes
    jeSwitchPeriodChanged = 12, // "Изменён период переключения: " + old → new
    jeLimitChanged = 13, // "Изменена предельная температура: " + old → new
    jeSwitchPeriodWriteFailed = 14, // "Ошибка записи периода переключения: " + old → new: reason
    jeLimitWriteFailed = 15, // "Ошибка записи предельной температуры: " + old → new: reason
};
constexpr int JournalEventKindCount = 16;

struct TJournalEvent {
    TJournalEventKind Kind = jeOther;
    std::string Text;
    std::string Detail; // why, for a failed request: the event cell's tooltip; else empty

    bool operator==(const TJournalEvent&) const = default;
};

// The event of this kind; its text ends in `subject` where it names one (the port's name, or why
// the sound was lost).
TJournalEvent JournalEvent(TJournalEventKind kind, const std::string& subject = {},
                           std::string detail = {});

// Whether the event's text ends in a subject.
bool JournalEventNamesSubject(TJournalEventKind kind);

// What the history page's event filter lists for entries of this kind: the kind's text without
// its subject for the operator's acts, whose every text differs ("Изменён период переключения");
// empty for the other kinds, which are listed by their texts.
std::string_view JournalEventGroup(TJournalEventKind kind);

// Whether the event is drawn as a fault (red): failed requests, connections and writes, lost
// ports, a lost alarm sound.
bool JournalEventIsFault(TJournalEventKind kind);

} // namespace korvinta
