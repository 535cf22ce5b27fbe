#pragma once

// What a site's dispatch service has still to hand to its MQTT broker, kept in the site's journal
// store, so that nothing is lost while the broker is away or the service restarts. An entry
// leaves only once the broker has acknowledged it. Events are numbered one after another per
// site, across restarts; a state waits only until a newer one comes, since a subscriber needs
// only the newest. The outbox is bounded by age: adding drops the entries older than maxAge and
// counts them.
//
// One connection of its own to the store's file; used by one thread at a time.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace korvinta {

struct TOutboxEntry {
    std::int64_t Id = 0; // grows with every entry added, never reused
    std::string Topic;
    std::string Payload;
    bool Retained = false; // a state: kept by the broker for new subscribers

    bool operator==(const TOutboxEntry&) const = default;
};

class TEventOutbox {
public:
    // A week of entries.
    static constexpr std::chrono::hours DefaultMaxAge{24 * 7};

    // Opens (or creates, or brings up to date) the journal store at `path`. Raises
    // TJournalStoreError with the system's reason.
    TEventOutbox(const std::filesystem::path& path, std::string site,
                 std::chrono::seconds maxAge = DefaultMaxAge);
    ~TEventOutbox();
    TEventOutbox(const TEventOutbox&) = delete;
    TEventOutbox& operator=(const TEventOutbox&) = delete;

    // Numbers the event (a "seq" put first), keeps it for `topic` and gives its number.
    std::uint64_t AddEvent(const std::string& topic, const nlohmann::ordered_json& event,
                           std::time_t now);
    // Keeps the state for `topic`, in place of a state for it with an Id above `handedUpTo`
    // (one not handed to the broker yet).
    void AddState(const std::string& topic, const std::string& payload, std::int64_t handedUpTo,
                  std::time_t now);
    // Up to `limit` entries with an Id above `id`, oldest first.
    std::vector<TOutboxEntry> After(std::int64_t id, std::size_t limit) const;
    // The broker has the entry.
    void Remove(std::int64_t id);

    std::size_t Count() const;
    // Entries dropped for their age since the last call.
    std::uint64_t TakeDropped();

private:
    class TQuery;

    void Execute(const char* sql) const;
    [[noreturn]] void Fail() const;
    void Insert(const std::string& topic, const std::string& payload, bool latestOnly,
                std::time_t now);
    // Runs `body` in one write transaction, rolled back when it raises.
    template <typename Body> auto InTransaction(Body body);

    const std::filesystem::path path_;
    const std::string site_;
    const std::chrono::seconds maxAge_;
    sqlite3* db_ = nullptr;
    std::uint64_t dropped_ = 0;
};

} // namespace korvinta
