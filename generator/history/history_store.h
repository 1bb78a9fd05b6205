#pragma once

// The board's history: every call vardo reads, kept in an SQLite database
// (VARDO.DB beside VARDO.CFG unless --history names another file), each
// call once (history_calls.h says how a call is known).
//
// A run that reads no new call changes nothing: the database is only read
// (in SQLite's rollback-journal mode a reader writes nothing, not even a
// journal), and a database that is not there is not made. New calls go in
// one transaction; a failure of any kind (killed, disk full, read-only,
// locked by a reader beyond the wait, not SQLite, a newer format) leaves
// the database as it was, and SQLite's journal undoes a killed write at the
// next open. Failures are returned, never thrown, so that a run writes its
// bulletins first and reports the history's failure after them.
//
// The file is reached as every file of a run: walked as Place walks
// (platform/path_walk.h), and opened by SQLite through the directory held
// open (directory_vfs.h). Deleted calls are overwritten in the file
// (SQLite's secure_delete), so a forgotten caller's name does not linger
// in its free pages.
//
// Schema version 1 (PRAGMA user_version; PRAGMA application_id marks the
// file as vardo's history):
//   calls      one row per call, in the order stored (id)
//     day        the log's day, 'YYYY-MM-DD' (local date)
//     node, name, alias, location, baud (0: local), logon, logoff (HHMM as
//     the record holds them), activity (bits N U D R S O C P, lowest first)
//                as the record holds them; texts in UTF-8
//     release    '1.02' or '1.48', the host's release that wrote the log
//     utc_offset seconds east of UTC at the log-off
//     logon_at, logoff_at   the instants, Unix time
//     caller     the name as the filters compare it (trimmed, upper case)
//     first_call 1 for the caller's first stored call, by instant
//   forgotten  fingerprints of forgotten calls of the days the host's logs
//              may still hold (day, call, copies), so that --forget holds
//
// Format 2 adds what was posted to the network ([interbbs] post = yes),
// as fingerprints of calls, without a name:
//   posted     one row per copy of a call done with, of the days the logs
//              may still hold: day, call (CallFingerprint), copy (1 for the
//              first of that record that day), msgid (what it was posted
//              under; NULL: it was in the logs when posting began, and was
//              passed over)
//   posting    one row once posting has begun: began, the newest log's day

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "generator/history/history_calls.h"
#include "generator/history/history_failure.h"
#include "platform/file_system.h"
#include "platform/host_path.h"

namespace vd {

// The history's format, raised by every change of the schema.
inline constexpr int kHistoryFormat = 2;

struct HistorySettings {
    // How long a run waits for a database another program holds.
    std::chrono::milliseconds busyWait{10'000};
    // --history-days: calls older than this many days before the newest
    // log's day are forgotten when new calls are stored.
    std::optional<int> keepDays;
    ZoneRule zone = HostZone();
};

struct StoreOutcome {
    int64_t added = 0;
    int64_t aged = 0;  // forgotten for --history-days
    std::optional<HistoryFailure> failure;
};

struct ForgetOutcome {
    int64_t removed = 0;
    std::optional<HistoryFailure> failure;
};

// A stored call as the series count it.
struct StoredCall {
    CallDate day;
    uint16_t logon = 0;   // HHMM
    std::string name;     // CP437
    std::string alias;    // CP437
    int32_t baud = 0;
    bool firstCall = false;
};

struct HistoryFacts {
    std::optional<CallDate> firstDay;  // of the whole history; none when it is empty
    std::vector<StoredCall> calls;     // of the days asked for
};

struct FactsOutcome {
    HistoryFacts facts;
    std::optional<HistoryFailure> failure;
};

// What has been posted to the network, of the days asked for: the copies
// of each call (by CallFingerprint) that are done with, posted or passed
// over when posting began.
struct PostedCalls {
    bool begun = false;  // a run has begun posting
    std::map<CallDate, std::unordered_map<int64_t, int64_t>> copies;
};

struct PostedOutcome {
    PostedCalls posted;
    std::optional<HistoryFailure> failure;
};

// One copy of a call done with.
struct PostedCall {
    CallDate day;
    int64_t call = 0;   // CallFingerprint(day, record)
    int64_t copy = 1;   // 1 for the first copy of that record that day
    std::string msgId;  // empty: passed over when posting began
};

// What takes the stored calls as they are read, one at a time, so that a
// history of years is never held in memory at once.
class HistoryVisitor {
public:
    virtual ~HistoryVisitor() = default;
    // First, the day the whole history begins (none when it is empty).
    virtual void Begin(std::optional<CallDate> firstDay) = 0;
    // Then each call, by day and in the order stored; the call is valid
    // only during the visit.
    virtual void Take(const StoredCall& call) = 0;
};

class HistoryStore {
public:
    // Nothing is opened yet. fs and the store's file outlive the store.
    HistoryStore(FileSystem& fs, DosPath file, HistorySettings settings = {});
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Stores the calls of the logs (yesterday's, then today's) that the
    // history does not hold yet; with --history-days, forgets the calls
    // that have grown too old in the same transaction. Nothing new: nothing
    // is written.
    StoreOutcome Store(const std::vector<HistoryLog>& logs);

    // Removes every stored call whose name or alias is cp437Name (compared
    // as the filters compare names); those the logs still hold are not
    // stored again.
    ForgetOutcome Forget(std::string_view cp437Name);

    // What was posted on those days, and whether posting has begun; a
    // database of an earlier format, or none, has posted nothing.
    PostedOutcome ReadPosted(const std::vector<CallDate>& days);

    // Remembers the calls as done with in one transaction, and that posting
    // has begun (on `began`, the newest log's day) when it had not; what
    // no log can hold any more (before the day before oldestDay) goes.
    std::optional<HistoryFailure> RememberPosted(const std::vector<PostedCall>& calls, CallDate began, CallDate oldestDay);

    // The stored calls of the days from `from` to `to`, both included,
    // handed to the visitor; or all at once.
    std::optional<HistoryFailure> Visit(CallDate from, CallDate to, HistoryVisitor& visitor);
    FactsOutcome Read(CallDate from, CallDate to);

    const DosPath& file() const { return file_; }

private:
    class Connection;
    // Opens the database once: nothing when it is not there and create is
    // false; with create, makes it. Throws SqlError, DosError or the
    // format's refusal, which the public calls turn into failures.
    Connection* Connect(bool create);
    template <typename Outcome, typename Work>
    Outcome Attempt(const std::string& doing, const std::string& left, Work&& work);

    FileSystem& fs_;
    DosPath file_;
    HistorySettings settings_;
    HistoryFailures failures_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace vd
