/*
 * Serves the history page's reads over one read-only journal connection. Each public call takes
 * the mutex, then binds the caller's cancel flag for that one query through TCancelScope, so
 * overlapping pool-thread calls run one at a time. Span groups the span's events into filter
 * items, Window turns the chosen item into a selection and page keys, and Page reads one page from
 * its starting key and checks that it came back whole.
 */
#include "app/HistoryReader.h"

#include "app/Journal.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace korvinta {
namespace {

// What the event filter lists the event under.
std::string_view FilterItem(const TStoredEvent& event) {
    // Operator acts are listed under their group; any other event is listed under its own text.
    const std::string_view group = JournalEventGroup(event.Kind);
    return group.empty() ? std::string_view(event.Text) : group;
}

// Sets the connection's cancel flag for one call, and clears it after: the flag belongs to the
// caller's task and may go with it.
class TCancelScope {
public:
    TCancelScope(TJournalDatabase& database, const std::atomic<bool>* cancel)
        : database_(database) {
        database_.SetCancel(cancel);
    }
    ~TCancelScope() { database_.SetCancel(nullptr); }
    TCancelScope(const TCancelScope&) = delete;
    TCancelScope& operator=(const TCancelScope&) = delete;

private:
    TJournalDatabase& database_;
};

} // namespace

THistoryReader::THistoryReader(const std::filesystem::path& store)
    : database_(store, TJournalDatabase::ReadOnly) {}

THistorySpan THistoryReader::Span(std::time_t from, std::time_t to,
                                  const std::atomic<bool>* cancel) {
    const std::lock_guard lock(mutex_);
    const TCancelScope scope(database_, cancel);
    THistorySpan span;
    span.All.From = from;
    span.All.To = to;
    // The last id at the time of reading goes into the selection, which holds the span to the
    // entries stored by then.
    span.All.LastId = database_.LastId();
    // The transparent comparator finds an item by string_view without building a string, and the
    // map keeps the items alphabetical for the filter.
    std::map<std::string, THistoryEventItem, std::less<>> items;
    for (TStoredEvent& event : database_.Events(span.All)) {
        // Totals add each stored event's own Count, not one per event.
        span.Count += event.Count;
        const std::string_view name = FilterItem(event);
        auto found = items.find(name);
        if (found == items.end()) {
            found =
                items.emplace(std::string(name), THistoryEventItem{std::string(name), {}, 0}).first;
        }
        found->second.Count += event.Count;
        found->second.Events.push_back(std::move(event));
    }
    for (auto& [name, item] : items) {
        span.Items.push_back(std::move(item));
    }
    return span;
}

std::vector<TTemperaturePoint> THistoryReader::Chart(const THistorySpan& span,
                                                     std::size_t maxPoints,
                                                     const std::atomic<bool>* cancel) {
    const std::lock_guard lock(mutex_);
    const TCancelScope scope(database_, cancel);
    return database_.TemperatureSeries(span.All.From, span.All.To, maxPoints);
}

THistoryWindow THistoryReader::Window(const THistorySpan& span, const std::string& item,
                                      const std::atomic<bool>* cancel) {
    // An item that is not found, an empty name included, leaves the selection at every entry of
    // the span.
    TJournalSelection selection = span.All;
    const auto chosen = std::find_if(span.Items.begin(), span.Items.end(),
                                     [&item](const auto& each) { return each.Name == item; });
    if (chosen != span.Items.end()) {
        selection.Events = chosen->Events;
    }
    // The item is looked up in the span's own data before the lock, so only the store query waits
    // for other calls.
    const std::lock_guard lock(mutex_);
    const TCancelScope scope(database_, cancel);
    TJournalKeys keys = database_.Keys(selection, THistoryWindow::PageSize);
    return {std::move(selection), std::move(keys)};
}

TStoredEntries THistoryReader::Page(const THistoryWindow& window, std::size_t page,
                                    const std::atomic<bool>* cancel) {
    // A page past the end, including any page of an empty window, gives no rows without a query.
    if (page >= window.PageCount()) {
        return {};
    }
    const std::lock_guard lock(mutex_);
    const TCancelScope scope(database_, cancel);
    TStoredEntries rows =
        database_.EntriesFrom(window.Selection(), window.PageStart(page), window.RowsOn(page));
    // Entries are never taken out of a store; a page that lost some means another file is there.
    if (rows.size() != window.RowsOn(page)) {
        throw TJournalStoreError(database_.Path().string() +
                                     ": журнал на диске заменён другим во время просмотра",
                                 false);
    }
    return rows;
}

} // namespace korvinta
