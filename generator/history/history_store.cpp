#include "generator/history/history_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "common/host_release.h"
#include "generator/call_filters.h"
#include "generator/history/directory_vfs.h"
#include "generator/history/sqlite_database.h"
#include "platform/cp437.h"
#include "platform/path_walk.h"

namespace vd {

namespace {

// "Vrdo": the file is vardo's history.
constexpr int64_t kApplicationId = 0x5672646F;

constexpr std::string_view kSchema = R"(
CREATE TABLE calls (
  id INTEGER PRIMARY KEY,
  day TEXT NOT NULL,
  node INTEGER NOT NULL,
  name TEXT NOT NULL,
  alias TEXT NOT NULL,
  location TEXT NOT NULL,
  baud INTEGER NOT NULL,
  logon INTEGER NOT NULL,
  logoff INTEGER NOT NULL,
  activity INTEGER NOT NULL,
  release TEXT NOT NULL,
  utc_offset INTEGER NOT NULL,
  logon_at INTEGER NOT NULL,
  logoff_at INTEGER NOT NULL,
  caller TEXT NOT NULL,
  first_call INTEGER NOT NULL
);
CREATE INDEX calls_by_day ON calls (day);
CREATE INDEX calls_by_caller ON calls (caller, logoff_at);
CREATE TABLE forgotten (
  day TEXT NOT NULL,
  call INTEGER NOT NULL,
  copies INTEGER NOT NULL,
  PRIMARY KEY (day, call)
) WITHOUT ROWID;
PRAGMA application_id = 1450337391;
PRAGMA user_version = 1;
)";
static_assert(kApplicationId == 1450337391);

// The way up from each format to the next: kUpgrades[k] makes format k + 2
// of format k + 1. A new database is format 1 made and brought up.
constexpr std::string_view kUpgrades[] = {
    // 2: the calls posted to the network, and when posting began.
    R"(
CREATE TABLE posted (
  day TEXT NOT NULL,
  call INTEGER NOT NULL,
  copy INTEGER NOT NULL,
  msgid TEXT,
  PRIMARY KEY (day, call, copy)
) WITHOUT ROWID;
CREATE TABLE posting (
  began TEXT NOT NULL
);
PRAGMA user_version = 2;
)",
};
static_assert(std::size(kUpgrades) + 1 == kHistoryFormat, "a new format needs its schema and the way up from the old one");

// A name as the filters compare it, in UTF-8: what the caller column holds.
std::string CallerKey(std::string_view cp437Name) { return Cp437ToUtf8(NameKey(cp437Name)); }

// The same as an SQL function, for the aliases the table keeps only as given.
void NameKeyFunction(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    const std::string key = CallerKey(Utf8ToCp437(std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(values[0])))));
    sqlite3_result_text(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// The fields of a stored call that make its identity, read back in the
// PC character set the record held.
constexpr std::string_view kIdentityColumns = "node, name, alias, location, baud, logon, logoff, activity";

CallLogRecord RecordFrom(const Statement& row, int first) {
    CallLogRecord record;
    record.Node = static_cast<uint8_t>(row.Int(first));
    record.Name = ShortString<35>(Utf8ToCp437(row.Text(first + 1)));
    record.Alias = ShortString<35>(Utf8ToCp437(row.Text(first + 2)));
    record.Location = ShortString<25>(Utf8ToCp437(row.Text(first + 3)));
    record.Baud = static_cast<int32_t>(row.Int(first + 4));
    record.LogonTime = static_cast<uint16_t>(row.Int(first + 5));
    record.LogoffTime = static_cast<uint16_t>(row.Int(first + 6));
    record.Activity = static_cast<uint8_t>(row.Int(first + 7));
    return record;
}

// What a database holds, as vardo's history.
enum class Format {
    Empty,    // no schema yet: a new file, or one that SQLite left empty
    Older,    // vardo's history in an earlier format: read as it is, brought up when written
    Current,  // vardo's history, this format
};

bool IsHistory(Format format) { return format != Format::Empty; }

// Why a database is not one the history can use.
struct Refused {
    std::string reason;
};

Format FormatOf(const Database& db) {
    const int64_t application = db.Integer("PRAGMA application_id");
    const int64_t version = db.Integer("PRAGMA user_version");
    const int64_t objects = db.Integer("SELECT count(*) FROM sqlite_schema");
    if (application == 0 && version == 0 && objects == 0) return Format::Empty;
    if (application != kApplicationId) throw Refused{"it is an SQLite database of another program, not a history of vardo"};
    if (version > kHistoryFormat)
        throw Refused{"it holds the history in format " + std::to_string(version) + ", which a newer vardo wrote; this one reads format " +
                      std::to_string(kHistoryFormat)};
    if (version < 1) throw Refused{"it is marked as a history of vardo but has no format number; it is damaged"};
    return version < kHistoryFormat ? Format::Older : Format::Current;
}

// Within a write transaction: the schema made, or brought up from the
// format the database has.
void MakeCurrent(Database& db) {
    const Format format = FormatOf(db);
    if (format == Format::Current) return;
    int64_t version = 1;
    if (format == Format::Empty) db.Execute(kSchema);
    else version = db.Integer("PRAGMA user_version");
    for (int64_t k = version - 1; k < static_cast<int64_t>(std::size(kUpgrades)); ++k) db.Execute(kUpgrades[k]);
}

}  // namespace

class HistoryStore::Connection {
public:
    Connection(Place place, Descriptor ownDir) : place_(std::move(place)), ownDir_(std::move(ownDir)) {}
    // The database is closed before the directory it was opened through.
    ~Connection() { db.reset(); }

    int dirFd() const { return ownDir_.valid() ? ownDir_.get() : place_.dirFd(); }
    const Place& place() const { return place_; }

    std::optional<Database> db;
    Format format = Format::Empty;
    bool created = false;  // this run made the file

private:
    Place place_;
    Descriptor ownDir_;  // the current directory, opened to be held
};

HistoryStore::HistoryStore(FileSystem& fs, DosPath file, HistorySettings settings)
    : fs_(fs), file_(std::move(file)), settings_(std::move(settings)), failures_(fs_, file_, settings_.busyWait) {}

HistoryStore::~HistoryStore() = default;

HistoryStore::Connection* HistoryStore::Connect(bool create) {
    if (connection_ && connection_->db) return connection_.get();
    std::optional<Place> place;
    try {
        place = Place::Find(fs_, file_, FileOp::Open);
    } catch (const LinkRefused&) {
        throw;
    } catch (const DosError& error) {
        // No directory: no history yet, and nowhere to make one.
        if (!create && (error.code() == kPathNotFound || error.code() == kFileNotFound)) return nullptr;
        throw;
    }
    if (!place->exists() && !create) return nullptr;
    if (place->exists() && !S_ISREG(place->status().st_mode))
        throw DosError::WithCode(FileOp::Open, DosPath{file_.dosName, place->where().string()}, kAccessDenied,
                                 NotAFileReason(place->status().st_mode));
    // The current directory has no descriptor of its own; one is opened
    // to be held, so that the name stays bound to this directory.
    Descriptor ownDir(fs_, -1);
    if (place->dirFd() == AT_FDCWD) {
        ownDir = Descriptor(fs_, fs_.OpenAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!ownDir.valid()) throw place->Error(FileOp::Open, errno, ".");
    }
    const bool exists = place->exists();
    auto connection = std::make_unique<Connection>(std::move(*place), std::move(ownDir));
    failures_.FoundAt(connection->dirFd(), connection->place().name(), connection->place().where());
    // One connection, used by one thread: no locks of SQLite's own around each call.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | (exists ? 0 : SQLITE_OPEN_CREATE);
    connection->db.emplace(PathThroughDirectory(connection->dirFd(), connection->place().name()), flags, DirectoryVfsName(),
                           settings_.busyWait);
    connection->created = !exists;
    Database& db = *connection->db;
    // None of these touches the file: temporary tables stay in memory,
    // SQL in the file is not trusted to call functions, deleted rows are
    // overwritten, and the page cache is 512 KB (a run looks at two days'
    // calls, the series read a year's once).
    db.Execute("PRAGMA trusted_schema = OFF; PRAGMA temp_store = MEMORY; PRAGMA secure_delete = ON; PRAGMA cache_size = -512");
    if (sqlite3_create_function_v2(db.get(), "vardo_name_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                   nullptr, NameKeyFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        Database::Fail(db.get());
    connection->format = FormatOf(db);
    connection_ = std::move(connection);
    return connection_.get();
}

template <typename Outcome, typename Work>
Outcome HistoryStore::Attempt(const std::string& doing, const std::string& left, Work&& work) {
    Outcome outcome;
    try {
        work(outcome);
        return outcome;
    } catch (const SqlError& error) {
        outcome = {};
        outcome.failure = failures_.Failed(doing, failures_.Reason(error), left);
    } catch (const Refused& refused) {
        outcome = {};
        outcome.failure = failures_.Failed(doing, refused.reason, left);
    } catch (const DosError& error) {
        outcome = {};
        outcome.failure = failures_.Failed(doing, error.reason(), left);
    }
    // A file this run made and could not fill is taken away again (it
    // holds nothing: the failed transaction left it empty).
    if (connection_ && connection_->created && connection_->format == Format::Empty) {
        connection_->db.reset();
        const int dirFd = connection_->dirFd();
        const char* name = connection_->place().name().c_str();
        struct stat st {};
        if (fs_.StatusAt(dirFd, name, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
            (void)fs_.UnlinkAt(dirFd, name, 0);
    }
    connection_.reset();
    return outcome;
}

namespace {

// The copies of each call the history holds for each day of the logs
// (stored, or forgotten on purpose), and the calls of the logs beyond them.
class NewCalls {
public:
    NewCalls(Database& db, bool empty, const std::vector<HistoryLog>& logs) {
        std::optional<Statement> stored, forgotten;
        if (!empty) {
            stored.emplace(db.Prepare("SELECT " + std::string(kIdentityColumns) + " FROM calls WHERE day = ?1"));
            forgotten.emplace(db.Prepare("SELECT call, copies FROM forgotten WHERE day = ?1"));
        }
        std::map<CallDate, CallCopies> held;
        for (const HistoryLog& log : logs) {
            auto [at, firstOfDay] = held.try_emplace(log.day);
            CallCopies& copies = at->second;
            if (firstOfDay && !empty) {
                const std::string day = DateText(log.day);
                stored->Bind(1, day);
                while (stored->Step()) ++copies[CallIdentity(RecordFrom(*stored, 0))];
                stored->Reset();
                std::unordered_map<int64_t, int64_t> fingerprints;
                forgotten->Bind(1, day);
                while (forgotten->Step()) fingerprints[forgotten->Int(0)] += forgotten->Int(1);
                forgotten->Reset();
                if (!fingerprints.empty()) AddForgotten(log, fingerprints, copies);
            }
            for (size_t k : CallsToStore(log, copies)) {
                ++copies[CallIdentity(log.calls[k])];
                calls_.push_back({&log, &log.calls[k]});
            }
        }
    }

    struct Call {
        const HistoryLog* log;
        const CallLogRecord* record;
    };
    const std::vector<Call>& calls() const { return calls_; }

private:
    // A forgotten call is known by its fingerprint only: the log's records
    // that have it count as held.
    static void AddForgotten(const HistoryLog& log, const std::unordered_map<int64_t, int64_t>& fingerprints,
                             CallCopies& copies) {
        std::unordered_map<std::string, bool> counted;
        for (const CallLogRecord& record : log.calls) {
            if (!IsCall(record)) continue;
            const std::string identity = CallIdentity(record);
            if (!counted.emplace(identity, true).second) continue;
            auto found = fingerprints.find(CallFingerprint(log.day, record));
            if (found != fingerprints.end()) copies[identity] += found->second;
        }
    }

    std::vector<Call> calls_;
};

}  // namespace

StoreOutcome HistoryStore::Store(const std::vector<HistoryLog>& logs) {
    const bool anyCall = std::any_of(logs.begin(), logs.end(), [](const HistoryLog& log) {
        return std::any_of(log.calls.begin(), log.calls.end(), IsCall);
    });
    if (!anyCall) return {};
    return Attempt<StoreOutcome>(
        "store the new calls in", "It is as it was; a later run stores the calls that the BBS's logs still hold.",
        [&](StoreOutcome& outcome) {
            // Whether anything is new is found by reading alone, so that a
            // run with nothing new writes nothing.
            if (Connection* existing = Connect(false); existing && IsHistory(existing->format)) {
                Transaction look(*existing->db, Transaction::Kind::Read);
                const bool anyNew = !NewCalls(*existing->db, false, logs).calls().empty();
                look.Commit();
                if (!anyNew) return;
            }
            Connection& c = *Connect(true);
            Database& db = *c.db;
            Transaction write(db, Transaction::Kind::Write);
            // Looked at again now that no one else can write.
            MakeCurrent(db);
            const NewCalls fresh(db, false, logs);
            if (fresh.calls().empty()) return;
            Statement firstOf = db.Prepare("SELECT min(logoff_at) FROM calls WHERE caller = ?1");
            Statement notFirst = db.Prepare("UPDATE calls SET first_call = 0 WHERE caller = ?1 AND first_call = 1");
            Statement insert = db.Prepare(
                "INSERT INTO calls (day, node, name, alias, location, baud, logon, logoff, activity, release, utc_offset,"
                " logon_at, logoff_at, caller, first_call) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
            for (const NewCalls::Call& call : fresh.calls()) {
                const CallLogRecord& r = *call.record;
                const CallTimes times = TimesOf(r, call.log->day, settings_.zone);
                const std::string caller = CallerKey(r.Name.text);
                firstOf.Bind(1, caller);
                const bool first = !firstOf.Step() || firstOf.IsNull(0) || firstOf.Int(0) > times.logoff.instant;
                firstOf.Reset();
                if (first) {
                    notFirst.Bind(1, caller);
                    notFirst.Run();
                    notFirst.Reset();
                }
                insert.Bind(1, DateText(call.log->day))
                    .Bind(2, r.Node)
                    .Bind(3, Cp437ToUtf8(r.Name.text))
                    .Bind(4, Cp437ToUtf8(r.Alias.text))
                    .Bind(5, Cp437ToUtf8(r.Location.text))
                    .Bind(6, r.Baud)
                    .Bind(7, r.LogonTime)
                    .Bind(8, r.LogoffTime)
                    .Bind(9, r.Activity)
                    .Bind(10, ReleaseName(call.log->release))
                    .Bind(11, times.logoff.utcOffset)
                    .Bind(12, static_cast<int64_t>(times.logon.instant))
                    .Bind(13, static_cast<int64_t>(times.logoff.instant))
                    .Bind(14, caller)
                    .Bind(15, first ? 1 : 0);
                insert.Run();
                insert.Reset();
            }
            outcome.added = static_cast<int64_t>(fresh.calls().size());
            const auto [oldest, newest] = std::minmax_element(
                logs.begin(), logs.end(), [](const HistoryLog& a, const HistoryLog& b) { return a.day < b.day; });
            if (settings_.keepDays) {
                Statement age = db.Prepare("DELETE FROM calls WHERE day < ?1");
                age.Bind(1, DateText(newest->day - std::chrono::days{*settings_.keepDays})).Run();
                outcome.aged = sqlite3_changes64(db.get());
            }
            // No log can hold a call of a day before yesterday's any more (a
            // day's grace, for a run that could not read yesterday's log).
            db.Prepare("DELETE FROM forgotten WHERE day < ?1").Bind(1, DateText(oldest->day - std::chrono::days{1})).Run();
            write.Commit();
            c.format = Format::Current;
        });
}

ForgetOutcome HistoryStore::Forget(std::string_view cp437Name) {
    const std::string key = CallerKey(cp437Name);
    if (key.empty()) return {};
    return Attempt<ForgetOutcome>("forget calls in", "Nothing was forgotten.", [&](ForgetOutcome& outcome) {
        Connection* c = Connect(false);
        if (!c || !IsHistory(c->format)) return;
        Database& db = *c->db;
        Transaction write(db, Transaction::Kind::Write);
        // The logs hold the calls of the newest stored day at the earliest,
        // and of the day before: those calls must not come back from them.
        Statement newest = db.Prepare("SELECT max(day) FROM calls");
        const std::optional<CallDate> last = newest.Step() ? ParseDateText(newest.Text(0)) : std::nullopt;
        std::map<std::pair<std::string, int64_t>, int64_t> remembered;
        constexpr std::string_view kWhose = " FROM calls WHERE caller = ?1 OR vardo_name_key(alias) = ?1";
        Statement whose = db.Prepare("SELECT day, " + std::string(kIdentityColumns) + std::string(kWhose));
        whose.Bind(1, key);
        while (whose.Step()) {
            ++outcome.removed;
            const std::optional<CallDate> day = ParseDateText(whose.Text(0));
            if (day && last && *day >= *last - std::chrono::days{1})
                ++remembered[{whose.Text(0), CallFingerprint(*day, RecordFrom(whose, 1))}];
        }
        if (outcome.removed == 0) return;
        db.Prepare("DELETE" + std::string(kWhose)).Bind(1, key).Run();
        Statement remember = db.Prepare(
            "INSERT INTO forgotten (day, call, copies) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (day, call) DO UPDATE SET copies = copies + excluded.copies");
        for (const auto& [call, copies] : remembered) {
            remember.Bind(1, call.first).Bind(2, call.second).Bind(3, copies).Run();
            remember.Reset();
        }
        write.Commit();
    });
}

PostedOutcome HistoryStore::ReadPosted(const std::vector<CallDate>& days) {
    return Attempt<PostedOutcome>(
        "read what was posted to the network from", "Nothing was posted; a later run posts the calls.",
        [&](PostedOutcome& outcome) {
            Connection* c = Connect(false);
            // An earlier format has posted nothing yet.
            if (!c || c->format != Format::Current) return;
            Database& db = *c->db;
            Transaction read(db, Transaction::Kind::Read);
            outcome.posted.begun = db.Integer("SELECT count(*) FROM posting") > 0;
            Statement copies = db.Prepare("SELECT call, count(*) FROM posted WHERE day = ?1 GROUP BY call");
            for (CallDate day : days) {
                auto& ofDay = outcome.posted.copies[day];
                copies.Bind(1, DateText(day));
                while (copies.Step()) ofDay[copies.Int(0)] = copies.Int(1);
                copies.Reset();
            }
            read.Commit();
        });
}

std::optional<HistoryFailure> HistoryStore::RememberPosted(const std::vector<PostedCall>& calls, CallDate began,
                                                           CallDate oldestDay) {
    return Attempt<PostedOutcome>(
               "remember the calls posted to the network in",
               "The messages are in the base: a later run finds them there and remembers them.",
               [&](PostedOutcome&) {
                   Connection& c = *Connect(true);
                   Database& db = *c.db;
                   Transaction write(db, Transaction::Kind::Write);
                   MakeCurrent(db);
                   if (db.Integer("SELECT count(*) FROM posting") == 0)
                       db.Prepare("INSERT INTO posting (began) VALUES (?1)").Bind(1, DateText(began)).Run();
                   Statement insert =
                       db.Prepare("INSERT OR IGNORE INTO posted (day, call, copy, msgid) VALUES (?1, ?2, ?3, ?4)");
                   for (const PostedCall& call : calls) {
                       insert.Bind(1, DateText(call.day)).Bind(2, call.call).Bind(3, call.copy);
                       // No MSGID: passed over, never posted.
                       if (!call.msgId.empty()) insert.Bind(4, call.msgId);
                       insert.Run();
                       insert.Reset();
                   }
                   // No log holds a call of a day before yesterday's any more
                   // (a day's grace, as for the forgotten calls).
                   db.Prepare("DELETE FROM posted WHERE day < ?1")
                       .Bind(1, DateText(oldestDay - std::chrono::days{1}))
                       .Run();
                   write.Commit();
                   c.format = Format::Current;
               })
        .failure;
}

namespace {

// Names repeat from call to call: each is converted once, and looked up
// without a copy.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

class Converted {
public:
    const std::string& operator()(std::string_view utf8) {
        auto found = cp437_.find(utf8);
        if (found == cp437_.end()) found = cp437_.emplace(std::string(utf8), Utf8ToCp437(utf8)).first;
        return found->second;
    }

private:
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> cp437_;
};

std::string_view TextOf(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string_view();
}

class Collected : public HistoryVisitor {
public:
    explicit Collected(HistoryFacts& facts) : facts_(facts) {}
    void Begin(std::optional<CallDate> firstDay) override { facts_.firstDay = firstDay; }
    void Take(const StoredCall& call) override { facts_.calls.push_back(call); }

private:
    HistoryFacts& facts_;
};

}  // namespace

std::optional<HistoryFailure> HistoryStore::Visit(CallDate from, CallDate to, HistoryVisitor& visitor) {
    return Attempt<FactsOutcome>("read the history in", "It is left as it is.", [&](FactsOutcome&) {
               Connection* c = Connect(false);
               if (!c || !IsHistory(c->format)) {
                   visitor.Begin(std::nullopt);
                   return;
               }
               Database& db = *c->db;
               Transaction read(db, Transaction::Kind::Read);
               Statement first = db.Prepare("SELECT min(day) FROM calls");
               visitor.Begin(first.Step() && !first.IsNull(0) ? ParseDateText(first.Text(0)) : std::nullopt);
               Statement calls = db.Prepare(
                   "SELECT day, logon, name, alias, baud, first_call FROM calls WHERE day >= ?1 AND day <= ?2 ORDER BY day, id");
               calls.Bind(1, DateText(from)).Bind(2, DateText(to));
               Converted converted;
               std::string day;
               std::optional<CallDate> date;
               // One call, its texts refilled row by row.
               StoredCall call;
               while (calls.Step()) {
                   sqlite3_stmt* row = calls.get();
                   if (const std::string_view text = TextOf(row, 0); text != day) {
                       day = text;
                       date = ParseDateText(day);
                   }
                   if (!date) continue;
                   call.day = *date;
                   call.logon = static_cast<uint16_t>(calls.Int(1));
                   call.name = converted(TextOf(row, 2));
                   call.alias = converted(TextOf(row, 3));
                   call.baud = static_cast<int32_t>(calls.Int(4));
                   call.firstCall = calls.Int(5) != 0;
                   visitor.Take(call);
               }
               read.Commit();
           })
        .failure;
}

FactsOutcome HistoryStore::Read(CallDate from, CallDate to) {
    FactsOutcome outcome;
    Collected collected(outcome.facts);
    if (auto failure = Visit(from, to, collected)) return {HistoryFacts{}, failure};
    return outcome;
}

}  // namespace vd
