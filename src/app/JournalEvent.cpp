/*
 * Builds journal events from a table of per-kind texts, indexed by the kind's number, and answers
 * the per-kind questions from the same table. Every table lookup turns a number past the table
 * into jeOther, whose text is empty and names no subject. The fault test alone does not use the
 * table: it is a list of kinds.
 */
#include "app/JournalEvent.h"

#include <utility>

namespace korvinta {
namespace {

struct TEventText {
    TJournalEventKind Kind;
    const char* Text;
    bool NamesSubject;
    const char* Group = nullptr; // the operator's acts: their filter item
};

// In the order of the kinds' numbers.
constexpr TEventText EventTexts[JournalEventKindCount] = {
    {jeOther, "", false},
    {jeStart, "Запуск программы", false},
    {jeConnected, "Подключение к ", true},
    {jeConnectFailed, "Ошибка подключения к ", true},
    {jeDisconnected, "Отключение от ", true},
    {jeRequest, "Запрос параметров", false},
    {jeRequestFailed, "Ошибка запроса параметров", false},
    {jePortLost, "Потеря связи с ", true},
    {jePortRestored, "Подключение к ", true},
    {jeSoundLost, "Нет звука: ", true},
    {jeSoundBack, "Звуковая система доступна", false},
    {jeAlarmAcknowledged, "Тревога квитирована: ", true, "Тревога квитирована"},
    {jeSwitchPeriodChanged, "Изменён период переключения: ", true, "Изменён период переключения"},
    {jeLimitChanged, "Изменена предельная температура: ", true, "Изменена предельная температура"},
    {jeSwitchPeriodWriteFailed, "Ошибка записи периода переключения: ", true,
     "Ошибка записи периода переключения"},
    {jeLimitWriteFailed, "Ошибка записи предельной температуры: ", true,
     "Ошибка записи предельной температуры"},
};

} // namespace

TJournalEvent JournalEvent(TJournalEventKind kind, const std::string& subject, std::string detail) {
    // Example: jeConnected with subject "ttyUSB0" gives the row's text followed by ttyUSB0. Kind
    // 200 reads row 0 and gets an empty text, but the event keeps 200 as its Kind.
    const TEventText& text = EventTexts[kind < JournalEventKindCount ? kind : jeOther];
    return {kind, text.NamesSubject ? text.Text + subject : std::string(text.Text),
            std::move(detail)};
}

bool JournalEventNamesSubject(TJournalEventKind kind) {
    return EventTexts[kind < JournalEventKindCount ? kind : jeOther].NamesSubject;
}

std::string_view JournalEventGroup(TJournalEventKind kind) {
    const char* group = EventTexts[kind < JournalEventKindCount ? kind : jeOther].Group;
    // A null Group becomes an empty view. The literals live for the whole program, so the view
    // never dangles.
    return group != nullptr ? group : "";
}

bool JournalEventIsFault(TJournalEventKind kind) {
    return kind == jeConnectFailed || kind == jeRequestFailed || kind == jePortLost ||
           kind == jeSoundLost || kind == jeSwitchPeriodWriteFailed || kind == jeLimitWriteFailed;
}

} // namespace korvinta
