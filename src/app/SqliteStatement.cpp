/*
 * Wraps one sqlite3 prepared statement. The constructor prepares it, Bind and BindNull fill its
 * parameters, Step walks the rows, the column getters read the current row, and Reset makes it
 * reusable. Every SQLite error goes through Failed, which calls the owner's callback to throw.
 */
#include "app/SqliteStatement.h"

#include <sqlite3.h>

#include <stdexcept>
#include <utility>

namespace korvinta {

TSqliteStatement::TSqliteStatement(sqlite3* db, const std::string& sql, TFail fail)
    : fail_(std::move(fail)) {
    // On error SQLite leaves statement_ null and Failed throws out of the constructor. The
    // destructor therefore does not run, and nothing is left to finalize.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
        Failed();
    }
}

TSqliteStatement::~TSqliteStatement() {
    // sqlite3_finalize does nothing for a null statement.
    sqlite3_finalize(statement_);
}

void TSqliteStatement::Bind(int index, std::int64_t value) {
    // The public index counts from 0, while SQLite's parameters count from 1, so index 0 binds ?1.
    Check(sqlite3_bind_int64(statement_, index + 1, value));
}

void TSqliteStatement::BindNull(int index) {
    Check(sqlite3_bind_null(statement_, index + 1));
}

void TSqliteStatement::Bind(int index, const std::string& text) {
    Check(sqlite3_bind_text(statement_, index + 1, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
}

bool TSqliteStatement::Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    // SQLITE_DONE ends the rows normally; any other code is an error.
    if (code != SQLITE_DONE) {
        Failed();
    }
    return false;
}

void TSqliteStatement::Reset() {
    // The compiled statement is kept; clearing the bindings sets every parameter back to NULL.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool TSqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t TSqliteStatement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double TSqliteStatement::Real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string TSqliteStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // SQL NULL gives a null pointer and so an empty string. The length is read after the text, so
    // both describe the same conversion and embedded NUL bytes survive.
    return text == nullptr
               ? std::string()
               : std::string(text,
                             static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

void TSqliteStatement::Check(int code) const {
    if (code != SQLITE_OK) {
        Failed();
    }
}

void TSqliteStatement::Failed() const {
    fail_();
    // Reached only if fail_ returns instead of throwing; this keeps Failed from ever returning.
    throw std::logic_error("an SQLite failure that its owner did not raise");
}

} // namespace korvinta
