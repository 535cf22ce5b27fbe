#pragma once

// The pages of the history table that have been read, at most a fixed number: the one used least
// recently goes when another comes. Used by one thread.

#include "app/HistoryRows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace korvinta {

class THistoryPageCache {
public:
    // About thirty screens of rows.
    static constexpr std::size_t DefaultCapacity = 32;

    explicit THistoryPageCache(std::size_t capacity = DefaultCapacity) : capacity_(capacity) {}

    // The page, or nullptr when it is not kept; a page found counts as used.
    const THistoryRows* Find(std::size_t page);
    void Put(std::size_t page, std::shared_ptr<const THistoryRows> rows);
    void Clear() { pages_.clear(); }
    std::size_t Size() const { return pages_.size(); }

private:
    struct TKept {
        std::shared_ptr<const THistoryRows> Rows;
        std::uint64_t Used = 0;
    };

    const std::size_t capacity_;
    std::unordered_map<std::size_t, TKept> pages_;
    std::uint64_t clock_ = 0;
};

} // namespace korvinta
