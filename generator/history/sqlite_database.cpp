/*
 * Wraps SQLite calls so that failures surface as SqlError. A Database opens the connection, its
 * Statements are prepared on it, bound, stepped and read, and a Transaction brackets the work,
 * rolling back unless committed. Error details live on the shared connection, so they are read
 * before another call on it can replace them.
 */
#include "generator/history/sqlite_database.h"

namespace vd {

void Database::Fail(sqlite3* db) {
    throw SqlError(sqlite3_extended_errcode(db), sqlite3_errmsg(db), sqlite3_system_errno(db));
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) Fail();
}

void Statement::Fail() const { Database::Fail(db_); }

Statement& Statement::Bind(int index, int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) Fail();
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the text may go once this returns. A view
    // with a null data pointer binds NULL, not ''.
    if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail();
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The statement's own error, before a reset forgets it.
    SqlError error(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_), sqlite3_system_errno(db_));
    sqlite3_reset(statement_);
    throw error;
}

void Statement::Run() {
    while (Step()) {
    }
}

void Statement::Reset() {
    sqlite3_reset(statement_);
    // A reset alone keeps the old bindings; cleared parameters read as NULL until bound again.
    sqlite3_clear_bindings(statement_);
}

std::string Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // NULL becomes an empty string too; IsNull tells them apart.
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

Database::Database(const std::string& name, int flags, const char* vfs, std::chrono::milliseconds busyWait) {
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, vfs);
    if (rc != SQLITE_OK) {
        if (!db_) throw SqlError(rc, sqlite3_errstr(rc), 0);
        SqlError error(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_), sqlite3_system_errno(db_));
        // A throwing constructor never runs the destructor, so the handle is closed here, after
        // its error is copied.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw error;
    }
    sqlite3_busy_timeout(db_, static_cast<int>(busyWait.count()));
}

void Database::Execute(std::string_view sql) {
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db_);
}

int64_t Database::Integer(std::string_view sql) const {
    Statement statement = Prepare(sql);
    return statement.Step() ? statement.Int(0) : 0;
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    // A writer takes the database at once, so that what it read inside
    // the transaction stays true until it commits.
    db_.Execute(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    // Calls SQLite directly because Execute could throw out of a destructor.
    if (open_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    db_.Execute("COMMIT");
    // Reached only if COMMIT succeeded; otherwise the destructor still rolls back.
    open_ = false;
}

}  // namespace vd
