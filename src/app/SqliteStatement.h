#pragma once

// One prepared statement of an SQLite connection, for the journal store and the outbox kept in
// it. Parameters and columns count from 0. Every failure calls `fail`, which raises the owner's
// error with the connection's reason.

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace korvinta {

class TSqliteStatement {
public:
    using TFail = std::function<void()>;

    TSqliteStatement(sqlite3* db, const std::string& sql, TFail fail);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    void Bind(int index, std::int64_t value);
    void BindNull(int index);
    void Bind(int index, const std::string& text);
    // True while there is a row.
    bool Step();
    // Ready for the next use, without bindings.
    void Reset();
    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;

private:
    void Check(int code) const;
    [[noreturn]] void Failed() const;

    TFail fail_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace korvinta
