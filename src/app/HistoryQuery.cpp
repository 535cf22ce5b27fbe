/*
 * Reads what the history page needs for one span, in order: the span with its filter items, the
 * chart, then the table window with its first page, all through one reader kept for later pages.
 */
#include "app/HistoryQuery.h"

#include <system_error>

namespace korvinta {

THistory ReadHistory(const std::filesystem::path& store, std::time_t from, std::time_t to,
                     std::size_t maxPoints, const std::string& item,
                     const std::atomic<bool>* cancel) {
    THistory history;
    std::error_code error;
    // A store that is plainly absent gives StoreMissing with no reader; when the check itself
    // fails, opening the store raises instead.
    if (!std::filesystem::exists(store, error) && !error) {
        history.StoreMissing = true;
        return history;
    }
    history.Reader = std::make_shared<THistoryReader>(store);
    history.Span = history.Reader->Span(from, to, cancel);
    history.Chart = history.Reader->Chart(history.Span, maxPoints, cancel);
    history.Table = ReadHistoryTable(*history.Reader, history.Span, item, cancel);
    return history;
}

THistoryTable ReadHistoryTable(THistoryReader& reader, const THistorySpan& span,
                               const std::string& item, const std::atomic<bool>* cancel) {
    THistoryTable table;
    auto window = std::make_shared<THistoryWindow>(reader.Window(span, item, cancel));
    table.FirstPage = reader.Page(*window, 0, cancel);
    table.Window = std::move(window);
    return table;
}

} // namespace korvinta
