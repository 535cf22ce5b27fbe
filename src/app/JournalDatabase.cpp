/*
 * Keeps the journal in one SQLite file. The constructor opens the file or creates it, checks or
 * stamps its application id and layout version, and migrates an older layout. For a writer it also
 * prepares the insert and text-lookup statements. Each text (events, states, limits, OS messages)
 * is stored once in the texts table, and entries refer to it by id; the ids are cached both ways
 * in textIds_ and texts_. Writes go through InsertAll's transaction into InsertOne. Reads build
 * their column lists from KeptRecordFields and KeptConditionerFields, so the column positions
 * computed at the top fit both directions.
 */
#include "app/JournalDatabase.h"

#include "app/RecordFields.h"
#include "app/SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace korvinta {
namespace {

// Marks our files, so another program's database at the store's path counts as not ours.
constexpr int ApplicationId = 0x4B4A5331; // "KJS1"

// The s1..s9, limit_text and sensor_text columns hold ids into texts, not the texts themselves.
// The cycle column names here must equal what CycleColumns builds, or the insert and select
// statements fail to prepare. The entries_time index serves every range and ordering query below.
constexpr const char* Schema = R"(
CREATE TABLE texts(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);
CREATE TABLE entries(
    id INTEGER PRIMARY KEY,
    time INTEGER NOT NULL,
    time_text TEXT NOT NULL,
    event INTEGER NOT NULL,
    s1 INTEGER NOT NULL, s2 INTEGER NOT NULL, s3 INTEGER NOT NULL,
    s4 INTEGER NOT NULL, s5 INTEGER NOT NULL, s6 INTEGER NOT NULL,
    s7 INTEGER NOT NULL, s8 INTEGER NOT NULL, s9 INTEGER NOT NULL,
    limit_text INTEGER NOT NULL,
    sensor_text INTEGER NOT NULL,
    -- The polling cycle's record; all NULL for an entry without one.
    cycle_state INTEGER,
    conditioner_count INTEGER,
    limit_temperature INTEGER,
    internal_temperature INTEGER,
    external_temperature INTEGER,
    sensor_mode INTEGER,
    switch_period INTEGER,
    firmware_version INTEGER,
    u1 INTEGER, u2 INTEGER, u3 INTEGER, u4 INTEGER, u5 INTEGER,
    u6 INTEGER, u7 INTEGER, u8 INTEGER, u9 INTEGER,
    fault INTEGER,
    kind INTEGER NOT NULL DEFAULT 0,
    -- A failed request's first failed read; all NULL otherwise.
    failure_register INTEGER,
    failure_cause INTEGER,
    failure_exception INTEGER,
    failure_result INTEGER,
    failure_os_error INTEGER,
    failure_reason INTEGER);
CREATE INDEX entries_time ON entries(time);
)";

// What the dispatch service has still to hand to its MQTT broker, per site, oldest first; and
// each site's last event number, kept when the outbox empties.
constexpr const char* OutboxSchema = R"(
CREATE TABLE outbox(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    site TEXT NOT NULL,
    time INTEGER NOT NULL,
    topic TEXT NOT NULL,
    payload TEXT NOT NULL,
    latest_only INTEGER NOT NULL);
CREATE INDEX outbox_site ON outbox(site, id);
CREATE TABLE outbox_sequence(site TEXT PRIMARY KEY, seq INTEGER NOT NULL);
)";

// The layout's version in PRAGMA user_version: 0 and 1 are stores made before it was kept
// (no kinds, no failures), 2 added them, 3 the outbox. A newer store is read, never written.
constexpr int SchemaVersion = 3;
// Stores below this version lack the kind and failure columns. Opened read-only, they are read
// through FirstLayoutColumns; opened read-write, they are migrated in UseLayout.
constexpr int KindsVersion = 2;

// From the first layout to the second, in place; kinds of the old entries come from their texts.
constexpr const char* AddKindsAndFailures = R"(
ALTER TABLE entries ADD COLUMN kind INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entries ADD COLUMN failure_register INTEGER;
ALTER TABLE entries ADD COLUMN failure_cause INTEGER;
ALTER TABLE entries ADD COLUMN failure_exception INTEGER;
ALTER TABLE entries ADD COLUMN failure_result INTEGER;
ALTER TABLE entries ADD COLUMN failure_os_error INTEGER;
ALTER TABLE entries ADD COLUMN failure_reason INTEGER;
)";

// The columns of an entry in the order they are written and read: its texts, the polling
// cycle's record as RecordFields keeps it, the fault, the kind and the failure.
constexpr const char* TextColumns =
    "time, time_text, event, s1, s2, s3, s4, s5, s6, s7, s8, s9, limit_text, sensor_text";
constexpr const char* KindAndFailureColumns =
    "kind, failure_register, failure_cause, failure_exception, failure_result, "
    "failure_os_error, failure_reason";
// What a store of the first layout gives for them.
constexpr const char* FirstLayoutKindAndFailure = "0, NULL, NULL, NULL, NULL, NULL, NULL";
// These are positions in EntryColumns. time, time_text and event take 0..2, so s1 is at 3. The
// nine state columns of TextColumns end at 11, limit_text is 12, sensor_text is 13, and the cycle
// columns start at 14. They must move with TextColumns.
constexpr int FirstStateColumn = 3;
constexpr int LimitTextColumn = 12;
constexpr int FirstCycleColumn = 14;
// Each conditioner field takes MaxConditioners columns after the record fields. Then come fault,
// kind and the six failure columns. EntryColumnCount is the number of placeholders the insert
// binds.
constexpr int FirstUnitColumn = FirstCycleColumn + static_cast<int>(KeptRecordFields.size());
constexpr int FaultColumn =
    FirstUnitColumn + static_cast<int>(KeptConditionerFields.size()) * MaxConditioners;
constexpr int KindColumn = FaultColumn + 1;
constexpr int FirstFailureColumn = KindColumn + 1;
constexpr int FailureColumnCount = 6;
constexpr int EntryColumnCount = FirstFailureColumn + FailureColumnCount;

// Every name ends with ", ", so callers append "fault, " straight after. The order is record
// fields first, then each conditioner field for units 1..MaxConditioners, the same nesting that
// InsertOne and ReadEntry walk.
std::string CycleColumns() {
    std::string columns;
    for (const TRecordField& field : KeptRecordFields) {
        columns.append(field.Column).append(", ");
    }
    for (const TConditionerField& field : KeptConditionerFields) {
        for (int n = 1; n <= MaxConditioners; ++n) {
            columns.append(field.ColumnPrefix).append(std::to_string(n)).append(", ");
        }
    }
    return columns;
}

// Built once, on first use, as a function-local static.
const std::string& EntryColumns() {
    static const std::string columns =
        std::string(TextColumns) + ", " + CycleColumns() + "fault, " + KindAndFailureColumns;
    return columns;
}

// What a store of the first layout is read with.
const std::string& FirstLayoutColumns() {
    // Keeps the positions of EntryColumns, with literal 0 and NULLs in place of the kind and
    // failure columns, so ReadEntry's indexes hold for both layouts.
    static const std::string columns =
        std::string(TextColumns) + ", " + CycleColumns() + "fault, " + FirstLayoutKindAndFailure;
    return columns;
}

// The kind an entry of the first layout was written for, from its text: the texts JournalEvent
// makes, a port's name after those that name one; jeOther for any other text. A restored port
// wrote the text of a connection, so it reads as connected.
TJournalEventKind FirstLayoutKind(std::string_view text) {
    // Tries the kinds after jeOther in enum order and returns the first match. For a kind whose
    // text names a subject, a prefix match is enough, so an event text followed by a port's name
    // still matches.
    for (int number = jeOther + 1; number < JournalEventKindCount; ++number) {
        const auto kind = static_cast<TJournalEventKind>(number);
        if (kind == jePortRestored) {
            continue;
        }
        const std::string known = JournalEvent(kind).Text;
        if (JournalEventNamesSubject(kind) ? text.starts_with(known) : text == known) {
            return kind;
        }
    }
    return jeOther;
}

// Called by the engine every few thousand of its steps; non-zero interrupts the statement.
int CancelRequested(void* cancel) {
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

bool IsCorruption(int code) {
    // Extended result codes, switched on in the constructor, keep the primary code in the low
    // byte. Masking lets the extended variants of corruption and not-a-database count too.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

// Hands TSqliteStatement this connection and a callback that raises its error through Fail. The
// callback holds the owner by reference, which is why the destructor and the constructor's catch
// release all statements before closing db_.
struct TJournalDatabase::TStatement : TSqliteStatement {
    TStatement(const TJournalDatabase& owner, const std::string& sql)
        : TSqliteStatement(owner.db_, sql, [&owner] { owner.Fail(); }) {}
};

TJournalDatabase::TJournalDatabase(const std::filesystem::path& path, TMode mode) : path_(path) {
    if (mode == ReadWrite) {
        std::error_code error;
        // The error_code overload reports failure instead of throwing, and a folder that already
        // exists is no error.
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            throw TJournalStoreError(path.parent_path().string() + ": " + error.message(), false);
        }
    }
    const int flags =
        mode == ReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    // sqlite3_open_v2 usually returns a handle even when it fails, so Fail can report that
    // handle's message, and the catch still closes it. A null handle is reported by
    // RaiseStoreError as out of memory. NOMUTEX relies on one thread per object.
    const int opened = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        if (opened != SQLITE_OK) {
            Fail();
        }
        sqlite3_extended_result_codes(db_, 1);
        // Another program of ours on the same store waits its turn rather than failing.
        sqlite3_busy_timeout(db_, 2000);
        if (mode == ReadWrite) {
            // FULL: a committed entry survives a power cut, not only a crash.
            Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
        }
        // Checked and, for a new file, made inside one write transaction, so two programs
        // starting on the same new file do not both make it.
        if (mode == ReadWrite) {
            // IMMEDIATE takes the write lock at once, so no other writer can slip in between the
            // check and the creation below. A read-only open reads without a transaction.
            Execute("BEGIN IMMEDIATE");
        }
        std::int64_t id = 0;
        std::int64_t tableCount = 0;
        {
            // The inner scope releases both statements before the store is changed below.
            TStatement header(*this, "PRAGMA application_id");
            header.Step();
            id = header.Int(0);
            TStatement tables(*this, "SELECT count(*) FROM sqlite_master");
            tables.Step();
            tableCount = tables.Int(0);
        }
        if (id != ApplicationId) {
            // A matching id goes on. An id of 0 on a file with no tables, opened read-write, is a
            // new file and gets the schema. Anything else is refused with Corrupt() true: a
            // foreign id, a 0 id on a file that has tables, or a read-only open of an empty file.
            if (id != 0 || tableCount != 0 || mode != ReadWrite) {
                throw TJournalStoreError(path.string() + ": not a journal store", true);
            }
            Execute(Schema);
            Execute(OutboxSchema);
            Execute(("PRAGMA application_id=" + std::to_string(ApplicationId)).c_str());
            Execute(("PRAGMA user_version=" + std::to_string(SchemaVersion)).c_str());
        }
        // Runs inside the same transaction, so a migration commits together with the check. If it
        // throws, the catch closes the connection before COMMIT, and SQLite rolls back an
        // uncommitted transaction on close.
        UseLayout(mode);
        if (mode == ReadWrite) {
            Execute("COMMIT");
        }
        if (mode == ReadWrite) {
            // One "?" for each of the EntryColumnCount columns.
            std::string values = "?";
            for (int column = 1; column < EntryColumnCount; ++column) {
                values += ", ?";
            }
            // Only a read-write object prepares these, so Insert, InsertAll and TextId need
            // ReadWrite.
            insert_ = std::make_unique<TStatement>(*this, "INSERT INTO entries(" + EntryColumns() +
                                                              ") VALUES(" + values + ")");
            findText_ = std::make_unique<TStatement>(*this, "SELECT id FROM texts WHERE text = ?");
            addText_ = std::make_unique<TStatement>(*this, "INSERT INTO texts(text) VALUES(?)");
        }
    } catch (...) {
        insert_.reset();
        findText_.reset();
        addText_.reset();
        sqlite3_close_v2(db_);
        throw;
    }
}

TJournalDatabase::~TJournalDatabase() {
    // Statements are released first because each refers to db_ and to this object through its Fail
    // callback.
    insert_.reset();
    findText_.reset();
    addText_.reset();
    sqlite3_close_v2(db_);
}

void TJournalDatabase::Execute(const char* sql) const {
    // sqlite3_exec runs every statement in the string and stops at the first failure, which Fail
    // turns into an exception.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail();
    }
}

void TJournalDatabase::Fail() const {
    RaiseStoreError(db_, path_);
}

void RaiseStoreError(sqlite3* db, const std::filesystem::path& path) {
    // A null db means the open could not even allocate a connection. For a corrupt file the SQLite
    // message is kept, so what() describes the damage. Otherwise the OS reason from
    // sqlite3_system_errno, such as a full disk or a denied access, replaces it.
    const int code = db == nullptr ? SQLITE_NOMEM : sqlite3_extended_errcode(db);
    const int systemError = db == nullptr ? 0 : sqlite3_system_errno(db);
    std::string reason = db == nullptr ? sqlite3_errstr(code) : sqlite3_errmsg(db);
    if (systemError != 0 && !IsCorruption(code)) {
        reason = std::generic_category().message(systemError);
    }
    throw TJournalStoreError(path.string() + ": " + reason, IsCorruption(code));
}

void TJournalDatabase::UseLayout(TMode mode) {
    std::int64_t version = 0;
    {
        TStatement read(*this, "PRAGMA user_version");
        read.Step();
        version = read.Int(0);
    }
    // A newer store opened read-write is refused without marking it corrupt. Opened read-only, it
    // goes on below and is read like the current layout.
    if (version > SchemaVersion && mode == ReadWrite) {
        // Writing could damage what a newer program keeps there.
        throw TJournalStoreError(path_.string() +
                                     ": журнал записан более новой версией программы (версия " +
                                     std::to_string(version) +
                                     "); он открыт только для чтения, новые записи в него "
                                     "не сохраняются",
                                 false);
    }
    if (version >= SchemaVersion) {
        return;
    }
    if (mode == ReadOnly) {
        // Versions 0 and 1, read-only: firstLayout_ switches reads to FirstLayoutColumns and to
        // kinds taken from the texts, and the file is left unchanged.
        firstLayout_ = version < KindsVersion;
        return;
    }
    // Version 2 already has kinds and failures, so it only gets the outbox tables.
    if (version >= KindsVersion) {
        Execute(OutboxSchema);
        Execute(("PRAGMA user_version=" + std::to_string(SchemaVersion)).c_str());
        return;
    }
    // Versions 0 and 1: adds the outbox and the new columns, then gives the old entries a kind
    // taken from their event text. Each text in texts updates every entry whose event refers to
    // it. Texts that give jeOther keep the column's default.
    Execute(OutboxSchema);
    Execute(AddKindsAndFailures);
    TStatement texts(*this, "SELECT id, text FROM texts");
    TStatement setKind(*this, "UPDATE entries SET kind = ? WHERE event = ?");
    while (texts.Step()) {
        const TJournalEventKind kind = FirstLayoutKind(texts.Text(1));
        if (kind != jeOther) {
            // Reset before binding, so the same prepared statement runs again for the next text.
            setKind.Reset();
            setKind.Bind(0, kind);
            setKind.Bind(1, texts.Int(0));
            setKind.Step();
        }
    }
    Execute(("PRAGMA user_version=" + std::to_string(SchemaVersion)).c_str());
}

// Checks the cache, then the table, and inserts the text only when it is missing. text is UNIQUE,
// so each string has one id. The id is cached even while its row is still uncommitted, which is
// why InsertAll clears textIds_ on rollback.
std::int64_t TJournalDatabase::TextId(const std::string& text) {
    if (const auto found = textIds_.find(text); found != textIds_.end()) {
        return found->second;
    }
    findText_->Reset();
    findText_->Bind(0, text);
    std::int64_t id = 0;
    if (findText_->Step()) {
        id = findText_->Int(0);
    } else {
        addText_->Reset();
        addText_->Bind(0, text);
        addText_->Step();
        // The text's id is an INTEGER PRIMARY KEY, so it is the rowid that
        // sqlite3_last_insert_rowid returns.
        id = sqlite3_last_insert_rowid(db_);
    }
    // Reset again, so the statement does not stay open between calls.
    findText_->Reset();
    textIds_.emplace(text, id);
    return id;
}

void TJournalDatabase::InsertOne(const TStoredJournalEntry& entry) {
    // Binds in EntryColumns order, at the positions computed at the top.
    TStatement& insert = *insert_;
    insert.Reset();
    insert.Bind(0, static_cast<std::int64_t>(entry.Time));
    insert.Bind(1, entry.TimeText);
    insert.Bind(2, TextId(entry.Event));
    for (int n = 0; n < MaxConditioners; ++n) {
        insert.Bind(FirstStateColumn + n, TextId(entry.States[static_cast<std::size_t>(n)]));
    }
    insert.Bind(LimitTextColumn, TextId(entry.Limit));
    insert.Bind(LimitTextColumn + 1, TextId(entry.Sensor));
    // ReadEntry decides whether there is a cycle by whether the first cycle column is NULL.
    // Without a cycle, every column from the first cycle column up to KindColumn, fault included,
    // is NULL.
    if (entry.Cycle) {
        const TStoredCycle& cycle = *entry.Cycle;
        int column = FirstCycleColumn;
        for (const TRecordField& field : KeptRecordFields) {
            insert.Bind(column++, field.StoredValue(cycle));
        }
        for (const TConditionerField& field : KeptConditionerFields) {
            for (int n = 1; n <= MaxConditioners; ++n) {
                insert.Bind(column++, field.StoredValue(cycle, n));
            }
        }
        // Fault is stored as 0 or 1, so TemperatureSeries' max(fault) flags a stretch that has any
        // faulty cycle.
        insert.Bind(FaultColumn, CycleHasFault(cycle) ? 1 : 0);
    } else {
        for (int column = FirstCycleColumn; column < KindColumn; ++column) {
            insert.BindNull(column);
        }
    }
    insert.Bind(KindColumn, entry.Kind);
    if (entry.Failure) {
        const TIOFailure& failure = entry.Failure->Failure;
        int column = FirstFailureColumn;
        insert.Bind(column++, entry.Failure->Register);
        insert.Bind(column++, failure.Cause);
        insert.Bind(column++, failure.ExceptionCode);
        insert.Bind(column++, failure.Result);
        insert.Bind(column++, failure.OSErrorNumber);
        // The OS message is stored as a text id, like the states, and read back through Text.
        insert.Bind(column, TextId(failure.OSErrorMessage));
    } else {
        // Without a failure, all six failure columns are NULL, and ReadEntry checks only the first
        // of them.
        for (int column = FirstFailureColumn; column < EntryColumnCount; ++column) {
            insert.BindNull(column);
        }
    }
    insert.Step();
    insert.Reset();
}

void TJournalDatabase::Insert(const TStoredJournalEntry& entry) {
    // Each Insert is its own transaction; with WAL and synchronous=FULL, the entry is on disk once
    // COMMIT returns.
    InsertAll({entry});
}

void TJournalDatabase::InsertAll(const std::vector<TStoredJournalEntry>& entries) {
    // Either all entries commit together or none do.
    Execute("BEGIN IMMEDIATE");
    try {
        for (const TStoredJournalEntry& entry : entries) {
            InsertOne(entry);
        }
        Execute("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Texts added in the transaction are gone with it.
        textIds_.clear();
        throw;
    }
}

// On a miss, reloads the whole texts table, since texts are few. An id still missing after that is
// reported as a corrupt store. The returned reference stays valid across later reloads, because
// unordered_map nodes do not move on insertion.
const std::string& TJournalDatabase::Text(std::int64_t id) const {
    auto found = texts_.find(id);
    if (found == texts_.end()) {
        TStatement all(*this, "SELECT id, text FROM texts");
        while (all.Step()) {
            texts_[all.Int(0)] = all.Text(1);
        }
        found = texts_.find(id);
        if (found == texts_.end()) {
            throw TJournalStoreError(path_.string() + ": an entry refers to a missing text", true);
        }
    }
    return found->second;
}

TStoredJournalEntry TJournalDatabase::ReadEntry(const TStatement& select) const {
    TStoredJournalEntry entry;
    // Reads by position, so it serves both EntryColumns and FirstLayoutColumns.
    entry.Time = static_cast<std::time_t>(select.Int(0));
    entry.TimeText = select.Text(1);
    entry.Event = Text(select.Int(2));
    for (int n = 0; n < MaxConditioners; ++n) {
        entry.States[static_cast<std::size_t>(n)] = Text(select.Int(FirstStateColumn + n));
    }
    entry.Limit = Text(select.Int(LimitTextColumn));
    entry.Sensor = Text(select.Int(LimitTextColumn + 1));
    if (!select.IsNull(FirstCycleColumn)) {
        TStoredCycle& cycle = entry.Cycle.emplace();
        int column = FirstCycleColumn;
        for (const TRecordField& field : KeptRecordFields) {
            field.Keep(cycle, select.Int(column++));
        }
        for (const TConditionerField& field : KeptConditionerFields) {
            for (int n = 1; n <= MaxConditioners; ++n) {
                field.Keep(cycle, n, select.Int(column++));
            }
        }
    }
    // A first-layout store has no kind column, so the kind is worked out again from the event
    // text.
    entry.Kind = firstLayout_ ? FirstLayoutKind(entry.Event)
                              : static_cast<TJournalEventKind>(select.Int(KindColumn));
    // In the first layout this column is the literal NULL, so such entries never have a failure.
    if (!select.IsNull(FirstFailureColumn)) {
        TCycleFailure& failure = entry.Failure.emplace();
        int column = FirstFailureColumn;
        failure.Register = static_cast<std::uint32_t>(select.Int(column++));
        failure.Failure.Cause = static_cast<TIOFailureCause>(select.Int(column++));
        failure.Failure.ExceptionCode = static_cast<std::uint8_t>(select.Int(column++));
        failure.Failure.Result = static_cast<TProtocolIOResult>(select.Int(column++));
        failure.Failure.OSErrorNumber = static_cast<std::int32_t>(select.Int(column++));
        failure.Failure.OSErrorMessage = Text(select.Int(column));
    }
    return entry;
}

std::vector<TStoredJournalEntry> TJournalDatabase::Entries(std::time_t from, std::time_t to,
                                                           TJournalOrder order) const {
    // The from and to bounds form the half-open span [from, to). Sorting by id after time keeps
    // entries of the same second in stored order, reversed for NewestFirst.
    const char* direction = order == TJournalOrder::OldestFirst ? "ASC" : "DESC";
    TStatement select(*this, std::string("SELECT ") +
                                 (firstLayout_ ? FirstLayoutColumns() : EntryColumns()) +
                                 " FROM entries WHERE time >= ? AND time < ? ORDER BY time " +
                                 direction + ", id " + direction);
    select.Bind(0, static_cast<std::int64_t>(from));
    select.Bind(1, static_cast<std::int64_t>(to));
    std::vector<TStoredJournalEntry> entries;
    while (select.Step()) {
        entries.push_back(ReadEntry(select));
    }
    return entries;
}

std::vector<TTemperaturePoint> TJournalDatabase::TemperatureSeries(std::time_t from, std::time_t to,
                                                                   std::size_t maxPoints) const {
    std::vector<TTemperaturePoint> points;
    // An empty or reversed span, or zero points, returns nothing and keeps the grouping below from
    // dividing by zero.
    if (to <= from || maxPoints == 0) {
        return points;
    }
    // Stretches of equal length; integer arithmetic keeps every cycle in exactly one.
    TStatement select(*this, "SELECT min(time), avg(internal_temperature), "
                             "avg(external_temperature), avg(limit_temperature), max(fault), "
                             "count(*) FROM entries "
                             "WHERE time >= ?1 AND time < ?2 AND cycle_state = 0 "
                             "GROUP BY (time - ?1) * ?3 / (?2 - ?1) ORDER BY 1");
    // Bind indexes 0..2 fill ?1..?3. A stretch's number is (time - from) * maxPoints / (to -
    // from). Example: from 0, to 3600, maxPoints 60: time 59 gives 0, time 60 gives 1, time 3599
    // gives 59, so there are sixty 60-second stretches. Only rows with cycle_state 0 count;
    // entries without a cycle have NULL there and drop out.
    select.Bind(0, static_cast<std::int64_t>(from));
    select.Bind(1, static_cast<std::int64_t>(to));
    select.Bind(2, static_cast<std::int64_t>(maxPoints));
    while (select.Step()) {
        TTemperaturePoint& point = points.emplace_back();
        point.Time = static_cast<std::time_t>(select.Int(0));
        point.InternalTemperature = select.Real(1);
        point.ExternalTemperature = select.Real(2);
        point.LimitTemperature = select.Real(3);
        point.Fault = select.Int(4) != 0;
        point.Cycles = static_cast<std::size_t>(select.Int(5));
    }
    return points;
}

void TJournalDatabase::SetCancel(const std::atomic<bool>* cancel) {
    constexpr int StepsBetweenChecks = 10000;
    // The handler only reads the flag, so a const flag is safe to hand over.
    sqlite3_progress_handler(db_, cancel == nullptr ? 0 : StepsBetweenChecks,
                             cancel == nullptr ? nullptr : CancelRequested,
                             const_cast<std::atomic<bool>*>(cancel));
}

std::size_t TJournalDatabase::Count() const {
    TStatement count(*this, "SELECT count(*) FROM entries");
    count.Step();
    return static_cast<std::size_t>(count.Int(0));
}

std::int64_t TJournalDatabase::LastId() const {
    // ifnull turns the NULL max of an empty table into 0.
    TStatement last(*this, "SELECT ifnull(max(id), 0) FROM entries");
    last.Step();
    return last.Int(0);
}

// Parameters: ?1 the first second, ?2 the last second, ?3 the last entry's number; the events'
// numbers are written into the clause (they are numbers of ours, not text from outside).
std::string TJournalDatabase::SelectionClause(const TJournalSelection& selection) const {
    // The span here is closed (time <= ?2), so callers bind To - 1 as ?2. id <= ?3 hides entries
    // stored after LastId was taken. An empty Events gives "AND 0" and matches nothing, while an
    // unset Events matches everything.
    std::string clause = "time >= ?1 AND time <= ?2 AND id <= ?3";
    if (!selection.Events) {
        return clause;
    }
    if (selection.Events->empty()) {
        return clause + " AND 0";
    }
    // A store of the first layout has no kinds: there an event is its text alone.
    clause += firstLayout_ ? " AND event IN (" : " AND (event, kind) IN (VALUES ";
    const char* separator = "";
    for (const TStoredEvent& event : *selection.Events) {
        clause += separator;
        clause += firstLayout_ ? std::to_string(event.TextId)
                               : "(" + std::to_string(event.TextId) + ", " +
                                     std::to_string(static_cast<int>(event.Kind)) + ")";
        separator = ", ";
    }
    return clause + ")";
}

namespace {

// Binds a selection's parameters, with `last` as the last second (inside the span).
template <class Statement>
void BindSelection(Statement& statement, const TJournalSelection& selection, std::time_t last) {
    // Indexes 0..2 fill ?1..?3 of SelectionClause.
    statement.Bind(0, static_cast<std::int64_t>(selection.From));
    statement.Bind(1, static_cast<std::int64_t>(last));
    statement.Bind(2, selection.LastId);
}

} // namespace

std::vector<TStoredEvent> TJournalDatabase::Events(const TJournalSelection& selection) const {
    TJournalSelection all = selection;
    // The selection's own event filter is dropped, so every event in the span is listed, whatever
    // is picked. Rows are grouped by text id and kind; a first-layout store groups by text alone.
    all.Events.reset();
    TStatement select(*this, std::string("SELECT event, ") + (firstLayout_ ? "0" : "kind") +
                                 ", count(*) FROM entries WHERE " + SelectionClause(all) +
                                 " GROUP BY 1, 2");
    // To - 1 turns the half-open [From, To) into the clause's closed range.
    BindSelection(select, all, all.To - 1);
    std::vector<TStoredEvent> events;
    while (select.Step()) {
        TStoredEvent& event = events.emplace_back();
        event.TextId = select.Int(0);
        event.Text = Text(event.TextId);
        event.Kind = firstLayout_ ? FirstLayoutKind(event.Text)
                                  : static_cast<TJournalEventKind>(select.Int(1));
        event.Count = static_cast<std::size_t>(select.Int(2));
    }
    return events;
}

TJournalKeys TJournalDatabase::Keys(const TJournalSelection& selection, std::size_t step) const {
    // Without events the index on time answers alone, the table is not read.
    TStatement select(*this, "SELECT time, id FROM entries WHERE " + SelectionClause(selection) +
                                 " ORDER BY time DESC, id DESC");
    BindSelection(select, selection, selection.To - 1);
    TJournalKeys keys;
    while (select.Step()) {
        // Keeps the keys at positions 0, step, 2*step and so on. Example: with step 100 and 250
        // entries, Every holds the 1st, 101st and 201st newest keys, and Count is 250.
        if (keys.Count % step == 0) {
            keys.Every.push_back({static_cast<std::time_t>(select.Int(0)), select.Int(1)});
        }
        ++keys.Count;
    }
    return keys;
}

std::vector<TStoredJournalEntry> TJournalDatabase::EntriesFrom(const TJournalSelection& selection,
                                                               const TJournalKey& first,
                                                               std::size_t limit) const {
    // The first key's second as the upper bound, so the index starts there rather than at the
    // span's end.
    TStatement select(*this, "SELECT " + (firstLayout_ ? FirstLayoutColumns() : EntryColumns()) +
                                 " FROM entries WHERE " + SelectionClause(selection) +
                                 " AND (time < ?2 OR id <= ?4) ORDER BY time DESC, id DESC "
                                 "LIMIT ?5");
    // ?2 is the earlier of the span's last second and the key's second. Together with (time < ?2
    // OR id <= ?4), the results start at the key in (time DESC, id DESC) order. Example: key (100,
    // 42) drops entry (100, 43) but keeps (100, 42) and (99, 50).
    BindSelection(select, selection, std::min(selection.To - 1, first.Time));
    select.Bind(3, first.Id);
    // ?5, the LIMIT, caps the rows read.
    select.Bind(4, static_cast<std::int64_t>(limit));
    std::vector<TStoredJournalEntry> entries;
    entries.reserve(limit);
    while (select.Step()) {
        entries.push_back(ReadEntry(select));
    }
    return entries;
}

} // namespace korvinta
