#include "telemetry/EventOutbox.h"

#include "app/JournalDatabase.h"

#include <sqlite3.h>

#include <utility>

namespace korvinta {

// One prepared statement, reset for each use; parameters count from 1, columns from 0.
class TEventOutbox::TQuery {
public:
    TQuery(const TEventOutbox& owner, const char* sql) : owner_(owner) {
        if (sqlite3_prepare_v2(owner.db_, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            owner.Fail();
        }
    }
    ~TQuery() { sqlite3_finalize(statement_); }
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    TQuery& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    TQuery& Bind(int index, const std::string& text) {
        Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int code = sqlite3_step(statement_);
        if (code != SQLITE_ROW && code != SQLITE_DONE) {
            owner_.Fail();
        }
        return code == SQLITE_ROW;
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text == nullptr ? std::string()
                               : std::string(text, static_cast<std::size_t>(
                                                       sqlite3_column_bytes(statement_, column)));
    }

private:
    void Check(int code) const {
        if (code != SQLITE_OK) {
            owner_.Fail();
        }
    }

    const TEventOutbox& owner_;
    sqlite3_stmt* statement_ = nullptr;
};

TEventOutbox::TEventOutbox(const std::filesystem::path& path, std::string site,
                           std::chrono::seconds maxAge)
    : path_(path), site_(std::move(site)), maxAge_(maxAge) {
    {
        // Makes the store, or brings its layout up to date, as every program of ours does.
        const TJournalDatabase layout(path, TJournalDatabase::ReadWrite);
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const std::string reason = db_ == nullptr ? "out of memory" : sqlite3_errmsg(db_);
        sqlite3_close_v2(db_);
        throw TJournalStoreError(path.string() + ": " + reason, false);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000); // the journal's writer may hold the file for a moment
    try {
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
    const int code = sqlite3_extended_errcode(db_);
    const int systemError = sqlite3_system_errno(db_);
    std::string reason = sqlite3_errmsg(db_);
    if (systemError != 0) {
        reason = std::generic_category().message(systemError);
    }
    const int primary = code & 0xFF;
    throw TJournalStoreError(path_.string() + ": " + reason,
                             primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB);
}

template <typename Body> auto TEventOutbox::InTransaction(Body body) {
    Execute("BEGIN IMMEDIATE");
    try {
        auto result = body();
        Execute("COMMIT");
        return result;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void TEventOutbox::Insert(const std::string& topic, const std::string& payload, bool latestOnly,
                          std::time_t now) {
    TQuery drop(*this, "DELETE FROM outbox WHERE site = ?1 AND time < ?2");
    drop.Bind(1, site_).Bind(2, static_cast<std::int64_t>(now - maxAge_.count())).Step();
    dropped_ += static_cast<std::uint64_t>(sqlite3_changes(db_));
    TQuery insert(*this, "INSERT INTO outbox(site, time, topic, payload, latest_only) "
                         "VALUES(?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, site_).Bind(2, static_cast<std::int64_t>(now)).Bind(3, topic).Bind(4, payload);
    insert.Bind(5, latestOnly ? 1 : 0).Step();
}

std::uint64_t TEventOutbox::AddEvent(const std::string& topic, const nlohmann::ordered_json& event,
                                     std::time_t now) {
    return InTransaction([&] {
        TQuery(*this, "INSERT OR IGNORE INTO outbox_sequence(site, seq) VALUES(?1, 0)")
            .Bind(1, site_)
            .Step();
        TQuery next(*this, "UPDATE outbox_sequence SET seq = seq + 1 WHERE site = ?1 "
                           "RETURNING seq");
        next.Bind(1, site_).Step();
        const auto seq = static_cast<std::uint64_t>(next.Int(0));
        nlohmann::ordered_json numbered;
        numbered["seq"] = seq;
        numbered.update(event);
        Insert(topic,
               numbered.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
               false, now);
        return seq;
    });
}

void TEventOutbox::AddState(const std::string& topic, const std::string& payload,
                            std::int64_t handedUpTo, std::time_t now) {
    InTransaction([&] {
        TQuery(*this, "DELETE FROM outbox WHERE site = ?1 AND topic = ?2 AND latest_only = 1 "
                      "AND id > ?3")
            .Bind(1, site_)
            .Bind(2, topic)
            .Bind(3, handedUpTo)
            .Step();
        Insert(topic, payload, true, now);
        return true;
    });
}

std::vector<TOutboxEntry> TEventOutbox::After(std::int64_t id, std::size_t limit) const {
    TQuery select(*this,
                  "SELECT id, topic, payload, latest_only FROM outbox WHERE site = ?1 AND id > ?2 "
                  "ORDER BY id LIMIT ?3");
    select.Bind(1, site_).Bind(2, id).Bind(3, static_cast<std::int64_t>(limit));
    std::vector<TOutboxEntry> entries;
    while (select.Step()) {
        entries.push_back({select.Int(0), select.Text(1), select.Text(2), select.Int(3) != 0});
    }
    return entries;
}

void TEventOutbox::Remove(std::int64_t id) {
    TQuery(*this, "DELETE FROM outbox WHERE id = ?1").Bind(1, id).Step();
}

std::size_t TEventOutbox::Count() const {
    TQuery count(*this, "SELECT count(*) FROM outbox WHERE site = ?1");
    count.Bind(1, site_).Step();
    return static_cast<std::size_t>(count.Int(0));
}

std::uint64_t TEventOutbox::TakeDropped() {
    return std::exchange(dropped_, 0);
}

} // namespace korvinta
