/*
 * Builds call logs in the host's binary format for the history tests and reads the resulting
 * SQLite database back through a separate connection. Records pass through one encoder on their
 * way to a log file, whose modification time is then set by hand. On the way back, stored rows are
 * turned into call records again and described by the same function a test can use for its
 * expected calls. Failures are reported through GoogleTest rather than returned.
 */
#include "tests/generator/history/history_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/cp437.h"
#include "tests/support/test_support.h"

namespace vd::test {

// An empty alias means one derived from the name, so "Ann" gets "Ann A"; a record with a blank
// alias can't be made here.
CallLogRecord Call(const std::string& name, uint16_t logon, uint16_t logoff, uint8_t node, int32_t baud, const std::string& alias) {
    CallLogRecord r;
    r.Node = node;
    r.Name = ShortString<35>(Utf8ToCp437(name));
    r.Alias = ShortString<35>(Utf8ToCp437(alias.empty() ? name + " A" : alias));
    r.Location = ShortString<25>("Oslo, Norway");
    r.Baud = baud;
    r.LogonTime = logon;
    r.LogoffTime = logoff;
    r.Activity = 0x0C;
    return r;
}

// Record k starts at k * layout.size, so with the 106-byte records of release 1.02 the third call
// starts at byte 212. No calls give an empty string, hence an empty log.
std::string LogBytes(const std::vector<CallLogRecord>& calls, HostRelease release) {
    const CallLogLayout& layout = CallLogRecord::Layout(release);
    std::string bytes(calls.size() * layout.size, '\0');
    for (size_t k = 0; k < calls.size(); ++k)
        calls[k].EncodeInto(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()) + k * layout.size, layout.size), layout);
    return bytes;
}

void WriteLog(const std::filesystem::path& file, const std::vector<CallLogRecord>& calls, std::time_t written, HostRelease release) {
    WriteFile(file, LogBytes(calls, release));
    // Set after the content, since writing would move the time again; the pair is access time,
    // then modification time.
    const timespec times[2] = {{written, 0}, {written, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

CallDate Day(int year, int month, int day) {
    return std::chrono::sys_days{std::chrono::year{year} / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    // Copied before setenv, which may invalidate the pointer getenv returned. An empty optional
    // records that TZ was unset, which differs from TZ set to "".
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

namespace {

// The database opened by the test's own reader: read-only, or able to
// undo a write that was cut short, as the next run or any reader with
// the right to write does.
class Reader {
public:
    // Neither mode includes the create flag, so a missing database fails the test instead of
    // appearing as a new, empty one.
    explicit Reader(const std::filesystem::path& db, bool undo = false) {
        if (sqlite3_open_v2(db.c_str(), &db_, undo ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << db << ": " << sqlite3_errmsg(db_);
    }
    ~Reader() { sqlite3_close(db_); }
    // The callback must copy what it needs, because SQLite's column pointers last only until the
    // next step.
    template <typename Row>
    void Each(const std::string& sql, Row&& row) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return;
        }
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
        if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
        // The statement must be finalized before the destructor runs, or sqlite3_close refuses
        // with SQLITE_BUSY.
        sqlite3_finalize(statement);
    }

private:
    sqlite3* db_ = nullptr;
};

// NULL becomes an empty string. The byte count is asked for after the text, as it then describes
// the converted value.
std::string Text(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

}  // namespace

std::vector<Row> StoredRows(const std::filesystem::path& db) {
    std::vector<Row> rows;
    Reader(db).Each(
        "SELECT day, name, alias, location, release, node, baud, logon, logoff, activity, utc_offset, logon_at, logoff_at,"
        " first_call, caller FROM calls ORDER BY id",
        [&](sqlite3_stmt* s) {
            // Filled by position: the SELECT's columns, these indexes and Row's fields must stay
            // in the same order.
            rows.push_back({Text(s, 0), Text(s, 1), Text(s, 2), Text(s, 3), Text(s, 4), sqlite3_column_int64(s, 5),
                            sqlite3_column_int64(s, 6), sqlite3_column_int64(s, 7), sqlite3_column_int64(s, 8),
                            sqlite3_column_int64(s, 9), sqlite3_column_int64(s, 10), sqlite3_column_int64(s, 11),
                            sqlite3_column_int64(s, 12), sqlite3_column_int64(s, 13), Text(s, 14)});
        });
    return rows;
}

// Times are plain numbers without padding: a call from 905 to 1010 with Call's defaults reads
// "2024-06-03 Ann 905-1010 node 1 baud 2400 did 12".
std::string Described(const std::string& day, const CallLogRecord& call) {
    return day + " " + Cp437ToUtf8(call.Name.text) + " " + std::to_string(call.LogonTime) + "-" + std::to_string(call.LogoffTime) +
           " node " + std::to_string(call.Node) + " baud " + std::to_string(call.Baud) + " did " + std::to_string(call.Activity);
}

std::vector<std::string> StoredCalls(const std::filesystem::path& db) {
    std::vector<std::string> calls;
    // No database counts as no calls; opening it would fail the test.
    if (!std::filesystem::exists(db)) return calls;
    for (const Row& row : StoredRows(db)) {
        CallLogRecord call;
        call.Name = ShortString<35>(Utf8ToCp437(row.name));
        call.LogonTime = static_cast<uint16_t>(row.logon);
        call.LogoffTime = static_cast<uint16_t>(row.logoff);
        call.Node = static_cast<uint8_t>(row.node);
        call.Baud = static_cast<int32_t>(row.baud);
        call.Activity = static_cast<uint8_t>(row.activity);
        calls.push_back(Described(row.day, call));
    }
    std::sort(calls.begin(), calls.end());
    return calls;
}

std::string IntegrityCheck(const std::filesystem::path& db) {
    std::string value;
    Reader(db, true).Each("PRAGMA integrity_check", [&](sqlite3_stmt* s) { value += (value.empty() ? "" : "\n") + Text(s, 0); });
    return value;
}

// Joins the first column of each row with newlines; no rows and a single NULL both give "".
std::string QueryText(const std::filesystem::path& db, const std::string& sql) {
    std::string value;
    Reader(db).Each(sql, [&](sqlite3_stmt* s) { value += (value.empty() ? "" : "\n") + Text(s, 0); });
    return value;
}

std::filesystem::path HistoryDriver() { return VD_HISTORY_DRIVER; }

}  // namespace vd::test
