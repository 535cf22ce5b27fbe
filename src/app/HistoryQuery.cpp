#include "app/HistoryQuery.h"

#include <system_error>

namespace korvinta {

THistory ReadHistory(const std::filesystem::path& store, std::time_t from, std::time_t to,
                     std::size_t maxPoints, const std::atomic<bool>* cancel) {
    THistory history;
    std::error_code error;
    if (!std::filesystem::exists(store, error) && !error) {
        history.StoreMissing = true;
        return history;
    }
    TJournalDatabase database(store, TJournalDatabase::ReadOnly);
    database.SetCancel(cancel);
    history.Chart = database.TemperatureSeries(from, to, maxPoints);
    history.Entries = std::make_shared<const TStoredEntries>(
        database.Entries(from, to, TJournalOrder::NewestFirst));
    return history;
}

} // namespace korvinta
