#include "app/JournalEvent.h"

#include <utility>

namespace korvinta {
namespace {

struct TEventText {
    TJournalEventKind Kind;
    const char* Text;
    bool NamesSubject;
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
};

} // namespace

TJournalEvent JournalEvent(TJournalEventKind kind, const std::string& subject, std::string detail) {
    const TEventText& text = EventTexts[kind < JournalEventKindCount ? kind : jeOther];
    return {kind, text.NamesSubject ? text.Text + subject : std::string(text.Text),
            std::move(detail)};
}

bool JournalEventNamesSubject(TJournalEventKind kind) {
    return EventTexts[kind < JournalEventKindCount ? kind : jeOther].NamesSubject;
}

bool JournalEventIsFault(TJournalEventKind kind) {
    return kind == jeConnectFailed || kind == jeRequestFailed || kind == jePortLost ||
           kind == jeSoundLost;
}

} // namespace korvinta
