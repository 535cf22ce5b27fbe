/*
 * Keeps a site's pending MQTT messages in an SQLite table of the journal store, through a
 * connection of its own. AddEvent and AddState each run in one immediate write transaction, and
 * both go through Insert, which first prunes this site's entries older than maxAge. After, Remove
 * and Count read or delete outside a transaction. Event numbers come from a counter row for each
 * site, so they carry on across restarts. Every failing SQLite call ends in Fail, which raises the
 * store's error for db_ and path_.
 */
#include "telemetry/EventOutbox.h"

#include "app/JournalDatabase.h"
#include "app/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

namespace korvinta {

// A statement of the outbox's connection, raising the store's error.
class TEventOutbox::TQuery : public TSqliteStatement {
public:
    // The failure callback captures the owner by reference, so a query must not outlive its
    // outbox.
    TQuery(const TEventOutbox& owner, const char* sql)
        : TSqliteStatement(owner.db_, sql, [&owner] { owner.Fail(); }) {}

    // Parameters from 1, as in the statements' text.
    TQuery& With(int index, std::int64_t value) {
        Bind(index - 1, value);
        return *this;
    }
    TQuery& With(int index, const std::string& text) {
        Bind(index - 1, text);
        return *this;
    }
};

TEventOutbox::TEventOutbox(const std::filesystem::path& path, std::string site,
                           std::chrono::seconds maxAge)
    : path_(path), site_(std::move(site)), maxAge_(maxAge) {
    {
        // Makes the store, or brings its layout up to date, as every program of ours does.
        const TJournalDatabase layout(path, TJournalDatabase::ReadWrite);
    }
    // The layout object's connection has closed at the end of the block above before this one
    // opens; NOMUTEX, since one thread at a time uses the outbox.
    const int opened =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A throwing constructor gets no destructor call, and sqlite3_open_v2 may give back a handle
    // even when it fails, so the handle is closed here before rethrowing.
    try {
        if (opened != SQLITE_OK) {
            Fail();
        }
        // With extended codes on, the error read from db_ carries the finer result code.
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000); // the journal's writer may hold the file for a moment
        // FULL: an entry the poller has taken survives a power cut.
        Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    } catch (...) {
        sqlite3_close_v2(db_);
        throw;
    }
}

TEventOutbox::~TEventOutbox() {
    sqlite3_close_v2(db_);
}

void TEventOutbox::Execute(const char* sql) const {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail();
    }
}

void TEventOutbox::Fail() const {
    RaiseStoreError(db_, path_);
}

// BEGIN IMMEDIATE takes the write lock at the start, so the counter's read-and-increment and the
// insert happen with no other writer in between; the busy timeout covers waiting for that lock.
template <typename Body> auto TEventOutbox::InTransaction(Body body) {
    Execute("BEGIN IMMEDIATE");
    try {
        auto result = body();
        Execute("COMMIT");
        return result;
    } catch (...) {
        // Any failure of ROLLBACK itself is ignored, so the body's own exception is the one that
        // propagates.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void TEventOutbox::Insert(const std::string& topic, const std::string& payload, bool latestOnly,
                          std::time_t now) {
    // With a maxAge of 604800 s and now at 1000000, this site's entries with a time below 395200
    // are deleted.
    TQuery drop(*this, "DELETE FROM outbox WHERE site = ?1 AND time < ?2");
    drop.With(1, site_).With(2, static_cast<std::int64_t>(now - maxAge_.count())).Step();
    // sqlite3_changes still counts the DELETE here, before the INSERT runs, so dropped_ grows by
    // exactly the number of pruned rows.
    dropped_ += static_cast<std::uint64_t>(sqlite3_changes(db_));
    TQuery insert(*this, "INSERT INTO outbox(site, time, topic, payload, latest_only) "
                         "VALUES(?1, ?2, ?3, ?4, ?5)");
    insert.With(1, site_).With(2, static_cast<std::int64_t>(now)).With(3, topic).With(4, payload);
    insert.With(5, latestOnly ? 1 : 0).Step();
}

std::uint64_t TEventOutbox::AddEvent(const std::string& topic, const nlohmann::ordered_json& event,
                                     std::time_t now) {
    // The counter row starts at 0 only when it is missing (OR IGNORE keeps an existing one), then
    // it is incremented and read back through RETURNING, so a new site's first event gets 1.
    return InTransaction([&] {
        TQuery(*this, "INSERT OR IGNORE INTO outbox_sequence(site, seq) VALUES(?1, 0)")
            .With(1, site_)
            .Step();
        TQuery next(*this, "UPDATE outbox_sequence SET seq = seq + 1 WHERE site = ?1 "
                           "RETURNING seq");
        next.With(1, site_).Step();
        const auto seq = static_cast<std::uint64_t>(next.Int(0));
        // "seq" is set first so that it leads in the ordered JSON; the event's keys follow in
        // their own order.
        nlohmann::ordered_json numbered;
        numbered["seq"] = seq;
        numbered.update(event);
        // The replace handler writes invalid UTF-8 as U+FFFD instead of throwing in the middle of
        // the transaction.
        Insert(topic,
               numbered.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
               false, now);
        return seq;
    });
}

void TEventOutbox::AddState(const std::string& topic, const std::string& payload,
                            std::int64_t handedUpTo, std::time_t now) {
    InTransaction([&] {
        // Only pending states for this topic with an Id above handedUpTo are replaced. With
        // handedUpTo 40, a state with Id 41 is deleted, while one with Id 38, already handed to
        // the broker, stays until Remove.
        TQuery(*this, "DELETE FROM outbox WHERE site = ?1 AND topic = ?2 AND latest_only = 1 "
                      "AND id > ?3")
            .With(1, site_)
            .With(2, topic)
            .With(3, handedUpTo)
            .Step();
        Insert(topic, payload, true, now);
        // The value exists only because InTransaction stores and returns the body's result.
        return true;
    });
}

// The limit is bound as an int64, and ordering by id gives the oldest entries first.
std::vector<TOutboxEntry> TEventOutbox::After(std::int64_t id, std::size_t limit) const {
    TQuery select(*this,
                  "SELECT id, topic, payload, latest_only FROM outbox WHERE site = ?1 AND id > ?2 "
                  "ORDER BY id LIMIT ?3");
    select.With(1, site_).With(2, id).With(3, static_cast<std::int64_t>(limit));
    std::vector<TOutboxEntry> entries;
    while (select.Step()) {
        entries.push_back({select.Int(0), select.Text(1), select.Text(2), select.Int(3) != 0});
    }
    return entries;
}

void TEventOutbox::Remove(std::int64_t id) {
    TQuery(*this, "DELETE FROM outbox WHERE id = ?1").With(1, id).Step();
}

std::size_t TEventOutbox::Count() const {
    TQuery count(*this, "SELECT count(*) FROM outbox WHERE site = ?1");
    count.With(1, site_).Step();
    return static_cast<std::size_t>(count.Int(0));
}

// The count is returned and reset together, so each dropped entry is reported once.
std::uint64_t TEventOutbox::TakeDropped() {
    return std::exchange(dropped_, 0);
}

} // namespace korvinta
