#pragma once

// A connection to an SQLite database and its prepared statements, closed
// with their owners. Every failure throws SqlError with SQLite's extended
// result code, its message and the system's errno of the failed call.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace vd {

class SqlError : public std::exception {
public:
    SqlError(int code, std::string message, int systemErrno)
        : code_(code), message_(std::move(message)), systemErrno_(systemErrno) {}

    int code() const { return code_; }                 // extended result code
    int primary() const { return code_ & 0xFF; }       // SQLITE_BUSY, SQLITE_FULL, ...
    int systemErrno() const { return systemErrno_; }  // 0 when no system call failed
    const char* what() const noexcept override { return message_.c_str(); }

private:
    int code_;
    std::string message_;
    int systemErrno_;
};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(Statement&& other) noexcept : db_(other.db_), statement_(other.statement_) { other.statement_ = nullptr; }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    // Parameters count from 1, as in SQL (?1, ?2, ...).
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::string_view text);
    // True while a row is there; false at the end.
    bool Step();
    // Steps to the end, for a statement that returns no rows.
    void Run();
    // Ready to be bound and stepped anew.
    void Reset();

    int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::string Text(int column) const;
    sqlite3_stmt* get() const { return statement_; }

private:
    [[noreturn]] void Fail() const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

class Database {
public:
    // sqlite3_open_v2 with the extended result codes on; a reader or
    // writer that holds the database waits up to busyWait for it.
    Database(const std::string& name, int flags, const char* vfs, std::chrono::milliseconds busyWait);
    Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database& operator=(Database&&) = delete;
    ~Database() { sqlite3_close_v2(db_); }

    sqlite3* get() const { return db_; }
    // SQL without parameters or results, several statements at once.
    void Execute(std::string_view sql);
    Statement Prepare(std::string_view sql) const { return Statement(db_, sql); }
    // The single integer a query returns (0 when it returns nothing).
    int64_t Integer(std::string_view sql) const;
    // Whether the connection could only read (the file or its directory is
    // read-only to us).
    bool ReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

    [[noreturn]] static void Fail(sqlite3* db);

private:
    sqlite3* db_ = nullptr;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    enum class Kind { Read, Write };
    Transaction(Database& db, Kind kind);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void Commit();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace vd
