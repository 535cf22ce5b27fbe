#include "app/HistoryPageCache.h"

#include <algorithm>

namespace korvinta {

const THistoryRows* THistoryPageCache::Find(std::size_t page) {
    const auto found = pages_.find(page);
    if (found == pages_.end()) {
        return nullptr;
    }
    found->second.Used = ++clock_;
    return found->second.Rows.get();
}

void THistoryPageCache::Put(std::size_t page, std::shared_ptr<const THistoryRows> rows) {
    if (!pages_.contains(page) && pages_.size() >= capacity_ && !pages_.empty()) {
        // A few dozen pages: a scan costs less than keeping a list in order on every use.
        pages_.erase(
            std::min_element(pages_.begin(), pages_.end(), [](const auto& a, const auto& b) {
                return a.second.Used < b.second.Used;
            }));
    }
    pages_[page] = {std::move(rows), ++clock_};
}

} // namespace korvinta
