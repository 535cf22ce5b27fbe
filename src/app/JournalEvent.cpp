#include "app/JournalEvent.h"

#include <utility>

namespace korvinta {
namespace {

struct TEventText {
    TJournalEventKind Kind;
    const char* Text;
    bool NamesPort;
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
};

} // namespace

TJournalEvent JournalEvent(TJournalEventKind kind, const std::string& port, std::string detail) {
    const TEventText& text = EventTexts[kind < JournalEventKindCount ? kind : jeOther];
    return {kind, text.NamesPort ? text.Text + port : std::string(text.Text), std::move(detail)};
}

bool JournalEventNamesPort(TJournalEventKind kind) {
    return EventTexts[kind < JournalEventKindCount ? kind : jeOther].NamesPort;
}

bool JournalEventIsFault(TJournalEventKind kind) {
    return kind == jeConnectFailed || kind == jeRequestFailed || kind == jePortLost;
}

} // namespace korvinta
