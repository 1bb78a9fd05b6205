#pragma once

// What the history's tests share: calls made up in a line, the host's
// logs written as the host writes them, the time zone of a test, and the
// database read back by a reader of the test's own (SQLite's C interface,
// not the store).

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/bbs_records.h"
#include "generator/history/history_calls.h"

namespace vd::test {

// A call of name (UTF-8) at HHMM times; the other fields are plain.
CallLogRecord Call(const std::string& name, uint16_t logon, uint16_t logoff, uint8_t node = 1, int32_t baud = 2400,
                   const std::string& alias = "");

// The log's records as the release writes them.
std::string LogBytes(const std::vector<CallLogRecord>& calls, HostRelease release = HostRelease::V1_02);
// Writes a log and gives it the time of its last write.
void WriteLog(const std::filesystem::path& file, const std::vector<CallLogRecord>& calls, std::time_t written,
              HostRelease release = HostRelease::V1_02);

CallDate Day(int year, int month, int day);

// TZ for as long as the object lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

// A row of the calls table as the test's reader sees it.
struct Row {
    std::string day, name, alias, location, release;
    int64_t node, baud, logon, logoff, activity, utcOffset, logonAt, logoffAt, firstCall;
    std::string caller;
};

// Every stored call, in the order stored; fails the test on any error.
std::vector<Row> StoredRows(const std::filesystem::path& db);
// "2024-06-03 Ann 905-1010" for each stored call, sorted: the calls as a
// multiset, to compare with what a test expects.
std::vector<std::string> StoredCalls(const std::filesystem::path& db);
std::string Described(const std::string& day, const CallLogRecord& call);
// What PRAGMA integrity_check says ("ok" when all is well), after undoing a
// write cut short, as whoever opens the database next to write does.
std::string IntegrityCheck(const std::filesystem::path& db);
// One value of SQL run by the test's reader.
std::string QueryText(const std::filesystem::path& db, const std::string& sql);

// The history's driver program (tests/generator/history/history_driver.cpp).
std::filesystem::path HistoryDriver();

}  // namespace vd::test
