// The history's store on real SQLite files in temporary directories: each
// call once whatever the sequence of logs, nothing written when nothing is
// new, forgetting, and the files it refuses to take for a history.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "generator/history/history_store.h"
#include "platform/cp437.h"
#include "tests/generator/history/history_test_support.h"
#include "tests/support/test_support.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

void Sql(const fs::path& db, const char* sql);

// A zone one hour east of UTC all year, so instants are plain to check.
ZoneRule OneHourEast() {
    return [](CallDate day, int minutes) {
        const auto local = std::chrono::sys_seconds{day} + std::chrono::minutes{minutes};
        return ZonedTime{static_cast<std::time_t>(local.time_since_epoch().count()) - 3600, 3600};
    };
}

class Store {
public:
    explicit Store(const fs::path& db, HistorySettings settings = {}) {
        settings.zone = OneHourEast();
        store_.emplace(fs_, DosPath{db.string(), db}, std::move(settings));
    }
    HistoryStore* operator->() { return &*store_; }

private:
    PosixFileSystem fs_;
    std::optional<HistoryStore> store_;
};

const CallDate kD1 = Day(2024, 6, 1), kD2 = Day(2024, 6, 2), kD3 = Day(2024, 6, 3);
const CallLogRecord kA = Call("Ann Lindqvist", 905, 1010), kB = Call("Bert Olsen", 1100, 1130),
                    kC = Call("Clara Meyer", 1200, 1230), kE = Call("Erik Berg", 2200, 2240);
const CallLogRecord kB2 = [] {
    CallLogRecord b = kB;
    b.Activity = 0xFF;
    return b;
}();

HistorySettings Keeping(int days) {
    HistorySettings settings;
    settings.keepDays = days;
    return settings;
}

HistoryLog Log(CallDate day, std::vector<CallLogRecord> calls, HostRelease release = HostRelease::V1_02) {
    return HistoryLog{day, release, std::move(calls)};
}

std::vector<std::string> Expected(const std::vector<std::pair<CallDate, CallLogRecord>>& calls) {
    std::vector<std::string> out;
    for (const auto& [day, call] : calls) out.push_back(Described(DateText(day), call));
    std::sort(out.begin(), out.end());
    return out;
}

// Runs one after another, each given yesterday's and today's log as it
// read them, and the calls the history then holds, each as often as it
// happened.
struct SequenceCase {
    const char* name;
    std::vector<std::vector<HistoryLog>> runs;
    std::vector<std::pair<CallDate, CallLogRecord>> held;
};

TEST(HistorySequences, HoldEachCallOnceWhateverTheLogsGoThrough) {
    const std::vector<SequenceCase> cases = {
        {"the same logs read again and again",
         {{Log(kD1, {kA}), Log(kD2, {kB})}, {Log(kD1, {kA}), Log(kD2, {kB})}, {Log(kD1, {kA}), Log(kD2, {kB})}},
         {{kD1, kA}, {kD2, kB}}},
        {"TODAY.BBS grows, is renamed to YESTER.BBS at midnight and read on",
         {{Log(kD1, {kA}), Log(kD2, {kB})},
          {Log(kD1, {kA}), Log(kD2, {kB, kC})},
          {Log(kD2, {kB, kC}), Log(kD3, {})},
          {Log(kD2, {kB, kC}), Log(kD3, {kE})}},
         {{kD1, kA}, {kD2, kB}, {kD2, kC}, {kD3, kE}}},
        {"two identical records of one day are two calls",
         {{Log(kD1, {}), Log(kD2, {kA, kA})}, {Log(kD2, {kA, kA}), Log(kD3, {})}},
         {{kD2, kA}, {kD2, kA}}},
        {"the second of two identical records comes later",
         {{Log(kD1, {}), Log(kD2, {kA})}, {Log(kD1, {}), Log(kD2, {kA, kB, kA})}},
         {{kD2, kA}, {kD2, kA}, {kD2, kB}}},
        {"the same record on two days is two calls",
         {{Log(kD1, {kA}), Log(kD2, {kA})}, {Log(kD2, {kA}), Log(kD3, {kA})}},
         {{kD1, kA}, {kD2, kA}, {kD3, kA}}},
        {"the host cuts the log and goes on writing",
         {{Log(kD1, {}), Log(kD2, {kA, kB, kC})}, {Log(kD1, {}), Log(kD2, {kA})}, {Log(kD1, {}), Log(kD2, {kA, kE})}},
         {{kD2, kA}, {kD2, kB}, {kD2, kC}, {kD2, kE}}},
        {"the host rewrites the log in another order",
         {{Log(kD1, {}), Log(kD2, {kA, kB})}, {Log(kD1, {}), Log(kD2, {kB, kA})}},
         {{kD2, kA}, {kD2, kB}}},
        {"the host empties the log",
         {{Log(kD1, {}), Log(kD2, {kA, kB})}, {Log(kD1, {}), Log(kD2, {})}, {Log(kD1, {}), Log(kD2, {kA, kB})}},
         {{kD2, kA}, {kD2, kB}}},
        // A record rewritten with other contents cannot be told from a cut
        // and a new call: every record a log held is a call.
        {"a record rewritten with other contents",
         {{Log(kD1, {}), Log(kD2, {kA, kB})}, {Log(kD1, {}), Log(kD2, {kA, kB2})}},
         {{kD2, kA}, {kD2, kB}, {kD2, kB2}}},
        {"the day of the upgrade: 1.02 yesterday, 1.48 today, then 1.48 both",
         {{Log(kD1, {kA}), Log(kD2, {kB}, HostRelease::V1_48)},
          {Log(kD2, {kB}, HostRelease::V1_48), Log(kD3, {kC}, HostRelease::V1_48)}},
         {{kD1, kA}, {kD2, kB}, {kD3, kC}}},
        {"blank records are no calls",
         {{Log(kD1, {CallLogRecord{}}), Log(kD2, {CallLogRecord{}, kA, CallLogRecord{}})}},
         {{kD2, kA}}},
    };
    for (const SequenceCase& c : cases) {
        TempDir dir;
        for (const std::vector<HistoryLog>& run : c.runs) {
            StoreOutcome outcome = Store(dir / "VARDO.DB")->Store(run);
            ASSERT_FALSE(outcome.failure) << c.name << ": " << outcome.failure->message;
        }
        EXPECT_EQ(StoredCalls(dir / "VARDO.DB"), Expected(c.held)) << c.name;
        EXPECT_EQ(IntegrityCheck(dir / "VARDO.DB"), "ok") << c.name;
    }
}

TEST(HistoryStore, KeepsEveryFieldOfTheCallAndItsInstant) {
    TempDir dir;
    CallLogRecord across = Call("Åsa Öberg", 2350, 15, 7, 0, "Ängel");
    across.Location = ShortString<25>(Utf8ToCp437("Malmö, Sverige"));
    across.Activity = 0x91;
    StoreOutcome outcome = Store(dir / "VARDO.DB")->Store({Log(kD1, {}), Log(kD2, {across}, HostRelease::V1_48)});
    ASSERT_FALSE(outcome.failure) << outcome.failure->message;
    EXPECT_EQ(outcome.added, 1);
    const std::vector<Row> rows = StoredRows(dir / "VARDO.DB");
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    EXPECT_EQ(r.day, "2024-06-02");
    EXPECT_EQ(r.node, 7);
    EXPECT_EQ(r.name, "Åsa Öberg");
    EXPECT_EQ(r.alias, "Ängel");
    EXPECT_EQ(r.location, "Malmö, Sverige");
    EXPECT_EQ(r.baud, 0);
    EXPECT_EQ(r.logon, 2350);
    EXPECT_EQ(r.logoff, 15);
    EXPECT_EQ(r.activity, 0x91);
    EXPECT_EQ(r.release, "1.48");
    EXPECT_EQ(r.utcOffset, 3600);
    // From 23:50 the evening before to 00:15, one hour east of UTC.
    EXPECT_EQ(r.logonAt, std::chrono::sys_seconds{std::chrono::sys_days{kD1}}.time_since_epoch().count() + 22 * 3600 + 50 * 60);
    EXPECT_EQ(r.logoffAt, r.logonAt + 25 * 60);
    EXPECT_EQ(r.caller, "ÅSA ÖBERG");
    EXPECT_EQ(r.firstCall, 1);
    EXPECT_EQ(QueryText(dir / "VARDO.DB", "PRAGMA user_version"), "2");
    EXPECT_EQ(QueryText(dir / "VARDO.DB", "PRAGMA application_id"), "1450337391");
    EXPECT_EQ(QueryText(dir / "VARDO.DB", "PRAGMA journal_mode"), "delete");
}

// What a look at the directory sees of the database: names, sizes,
// inodes and times of every entry, and the directory's own.
std::string Looked(const fs::path& dir) {
    std::string seen;
    auto describe = [&](const fs::path& p) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0) return;
        seen += p.filename().string() + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + "\n";
    };
    describe(dir);
    for (const auto& entry : fs::directory_iterator(dir)) describe(entry.path());
    return seen;
}

TEST(HistoryStore, ARunWithNothingNewWritesNothing) {
    TempDir dir;
    const std::vector<HistoryLog> logs = {Log(kD1, {kA}), Log(kD2, {kB, kC})};
    ASSERT_FALSE(Store(dir / "VARDO.DB")->Store(logs).failure);
    const Bytes before = ReadFile(dir / "VARDO.DB");
    const std::string looked = Looked(dir.path());
    // The timer's runs, and the midnight rename's: nothing new either way.
    for (const std::vector<HistoryLog>& again : {logs, {Log(kD2, {kB, kC}), Log(kD3, {})}, {Log(kD2, {kB}), Log(kD3, {})}}) {
        Store store(dir / "VARDO.DB", Keeping(1));
        StoreOutcome outcome = store->Store(again);
        EXPECT_FALSE(outcome.failure);
        EXPECT_EQ(outcome.added, 0);
        EXPECT_EQ(outcome.aged, 0) << "old calls go only with new ones";
        // Read as the page will read it, too.
        EXPECT_FALSE(store->Read(kD1, kD3).failure);
    }
    EXPECT_EQ(Looked(dir.path()), looked) << "no journal, no change of time";
    EXPECT_EQ(ReadFile(dir / "VARDO.DB"), before);
}

// What was posted to the network: the copies of each call done with, by
// its fingerprint, and whether posting has begun.
TEST(HistoryStore, RemembersWhatWasPostedAndForgetsWhatNoLogHolds) {
    TempDir dir;
    const fs::path db = dir / "VARDO.DB";
    PostedOutcome none = Store(db)->ReadPosted({kD1, kD2});
    ASSERT_FALSE(none.failure);
    EXPECT_FALSE(none.posted.begun);
    EXPECT_FALSE(fs::exists(db)) << "reading makes nothing";
    // Posting begins with nothing to pass over: only its start is kept.
    ASSERT_FALSE(Store(db)->RememberPosted({}, kD1, kD1));
    EXPECT_EQ(QueryText(db, "SELECT began FROM posting"), "2024-06-01");
    const int64_t a = CallFingerprint(kD1, kA), b = CallFingerprint(kD2, kB);
    ASSERT_FALSE(Store(db)->RememberPosted({{kD1, a, 1, ""}, {kD2, b, 1, "21:4/107 0000000b"}, {kD2, b, 2, "21:4/107 0000000c"}},
                                           kD2, kD1));
    PostedOutcome read = Store(db)->ReadPosted({kD1, kD2, kD3});
    ASSERT_FALSE(read.failure);
    EXPECT_TRUE(read.posted.begun);
    EXPECT_EQ(read.posted.copies.at(kD1).at(a), 1);
    EXPECT_EQ(read.posted.copies.at(kD2).at(b), 2);
    EXPECT_TRUE(read.posted.copies.at(kD3).empty());
    // Posting began once.
    EXPECT_EQ(QueryText(db, "SELECT count(*) || ' ' || began FROM posting"), "1 2024-06-01");
    // What was passed over carries no MSGID, and no name is kept.
    EXPECT_EQ(QueryText(db, "SELECT count(*) FROM posted WHERE msgid IS NULL"), "1");
    EXPECT_EQ(QueryText(db, "SELECT count(*) FROM calls"), "0");
    // Two days on, the first day's calls are out of every log.
    ASSERT_FALSE(Store(db)->RememberPosted({}, Day(2024, 6, 3), Day(2024, 6, 3)));
    EXPECT_EQ(QueryText(db, "SELECT group_concat(DISTINCT day) FROM posted"), "2024-06-02");
}

// A history of the format before posting (1) is read as it is, written
// nothing when nothing is new, and brought up to format 2 when posting or
// the history writes.
TEST(HistoryStore, ReadsAnEarlierFormatAsItIsAndBringsItUpWhenItWrites) {
    TempDir dir;
    const fs::path db = dir / "VARDO.DB";
    ASSERT_FALSE(Store(db)->Store({Log(kD1, {kA})}).failure);
    Sql(db, "DROP TABLE posted; DROP TABLE posting; PRAGMA user_version = 1; VACUUM");
    const Bytes formatOne = ReadFile(db);
    PostedOutcome posted = Store(db)->ReadPosted({kD1});
    ASSERT_FALSE(posted.failure);
    EXPECT_FALSE(posted.posted.begun);
    EXPECT_FALSE(Store(db)->Store({Log(kD1, {kA})}).failure);
    EXPECT_EQ(Store(db)->Read(kD1, kD1).facts.calls.size(), 1u);
    EXPECT_EQ(ReadFile(db), formatOne) << "nothing new: nothing written";
    for (int writer = 0; writer < 2; ++writer) {
        Sql(db, writer == 0 ? "PRAGMA user_version = 1" : "DROP TABLE posted; DROP TABLE posting; PRAGMA user_version = 1");
        if (writer == 0) ASSERT_FALSE(Store(db)->Store({Log(kD1, {kA}), Log(kD2, {kB})}).failure);
        else ASSERT_FALSE(Store(db)->RememberPosted({}, kD2, kD1));
        EXPECT_EQ(QueryText(db, "PRAGMA user_version"), "2") << writer;
        EXPECT_EQ(StoredCalls(db).size(), 2u) << writer;
        EXPECT_EQ(IntegrityCheck(db), "ok");
    }
}

TEST(HistoryStore, MakesNoDatabaseUntilThereIsACallToKeep) {
    TempDir dir;
    EXPECT_FALSE(Store(dir / "VARDO.DB")->Store({Log(kD1, {}), Log(kD2, {CallLogRecord{}})}).failure);
    FactsOutcome read = Store(dir / "VARDO.DB")->Read(kD1, kD2);
    EXPECT_FALSE(read.failure);
    EXPECT_FALSE(read.facts.firstDay);
    EXPECT_FALSE(Store(dir / "VARDO.DB")->Forget("Ann").failure);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // Not even where its directory is missing, which only a write needs.
    EXPECT_FALSE(Store(dir / "no/VARDO.DB")->Read(kD1, kD2).failure);
    StoreOutcome nowhere = Store(dir / "no/VARDO.DB")->Store({Log(kD1, {kA})});
    ASSERT_TRUE(nowhere.failure);
    EXPECT_EQ(nowhere.failure->exitCode, kExitHistory);
    EXPECT_NE(nowhere.failure->message.find("History: cannot store the new calls in " + (dir / "no/VARDO.DB").string() + ": "),
              std::string::npos)
        << nowhere.failure->message;
}

TEST(HistoryStore, AnEmptyFileIsANewHistory) {
    TempDir dir;
    WriteFile(dir / "VARDO.DB", "");
    ASSERT_FALSE(Store(dir / "VARDO.DB")->Store({Log(kD2, {kA})}).failure);
    EXPECT_EQ(StoredCalls(dir / "VARDO.DB"), Expected({{kD2, kA}}));
}

TEST(HistoryStore, MarksEachCallersFirstStoredCall) {
    TempDir dir;
    CallLogRecord annLater = kA, annLower = kA;
    annLater.LogoffTime = 1500;
    annLower.Name = ShortString<35>("  ann LINDQVIST ");  // the same caller, as the filters compare names
    ASSERT_FALSE(Store(dir / "VARDO.DB")->Store({Log(kD2, {kA, annLater}), Log(kD3, {annLower, kB})}).failure);
    // A call of the day before read only now (a log restored): it is the first.
    ASSERT_FALSE(Store(dir / "VARDO.DB")->Store({Log(kD1, {kA})}).failure);
    std::vector<std::string> firsts;
    for (const Row& r : StoredRows(dir / "VARDO.DB"))
        if (r.firstCall) firsts.push_back(r.day + " " + r.name + " " + std::to_string(r.logoff));
    EXPECT_EQ(firsts, (std::vector<std::string>{"2024-06-03 Bert Olsen 1130", "2024-06-01 Ann Lindqvist 1010"}));
}

TEST(HistoryStore, ForgetsCallsOlderThanTheDaysToKeepWhenNewOnesCome) {
    TempDir dir;
    for (int d = 1; d <= 9; ++d) {
        CallLogRecord call = kA;
        call.LogoffTime = static_cast<uint16_t>(1000 + d);
        StoreOutcome outcome = Store(dir / "VARDO.DB", Keeping(3))->Store({Log(Day(2024, 6, d), {call})});
        ASSERT_FALSE(outcome.failure) << outcome.failure->message;
        EXPECT_EQ(outcome.aged, d > 4 ? 1 : 0) << d;
    }
    EXPECT_EQ(QueryText(dir / "VARDO.DB", "SELECT group_concat(day, ' ') FROM calls"), "2024-06-06 2024-06-07 2024-06-08 2024-06-09");
}

TEST(HistoryStore, ForgetsACallerByNameOrAliasForGood) {
    TempDir dir;
    const CallLogRecord annOnNode2 = Call("Someone Else", 1300, 1310, 2, 2400, "annie");
    const std::vector<HistoryLog> logs = {Log(kD2, {kA, kB, annOnNode2}), Log(kD3, {kA, kC})};
    ASSERT_FALSE(Store(dir / "VARDO.DB")->Store({Log(kD1, {kA})}).failure);
    ASSERT_FALSE(Store(dir / "VARDO.DB")->Store(logs).failure);

    ForgetOutcome byName = Store(dir / "VARDO.DB")->Forget(Utf8ToCp437("  ann lindqvist"));
    ASSERT_FALSE(byName.failure);
    EXPECT_EQ(byName.removed, 3);
    ForgetOutcome byAlias = Store(dir / "VARDO.DB")->Forget("ANNIE");
    EXPECT_EQ(byAlias.removed, 1);
    EXPECT_EQ(Store(dir / "VARDO.DB")->Forget("Nobody At All").removed, 0);
    EXPECT_EQ(StoredCalls(dir / "VARDO.DB"), Expected({{kD2, kB}, {kD3, kC}}));
    // The name is gone from the file itself, not only from the table.
    const Bytes file = ReadFile(dir / "VARDO.DB");
    EXPECT_EQ(file.find("Ann Lindqvist"), std::string::npos);
    EXPECT_EQ(file.find("ANN LINDQVIST"), std::string::npos);
    EXPECT_EQ(file.find("annie"), std::string::npos);

    // The logs still hold the calls: they do not come back, and what is
    // new does.
    std::vector<HistoryLog> later = logs;
    later[1].calls.push_back(kE);
    StoreOutcome again = Store(dir / "VARDO.DB")->Store(later);
    ASSERT_FALSE(again.failure);
    EXPECT_EQ(again.added, 1);
    EXPECT_EQ(StoredCalls(dir / "VARDO.DB"), Expected({{kD2, kB}, {kD3, kC}, {kD3, kE}}));
    // Once no log can hold them, nothing of them is kept.
    ASSERT_FALSE(Store(dir / "VARDO.DB")->Store({Log(Day(2024, 6, 5), {kB}), Log(Day(2024, 6, 6), {})}).failure);
    EXPECT_EQ(QueryText(dir / "VARDO.DB", "SELECT count(*) FROM forgotten"), "0");
}

TEST(HistoryStore, ReadsTheCallsOfTheDaysAskedFor) {
    TempDir dir;
    ASSERT_FALSE(Store(dir / "VARDO.DB")->Store({Log(kD1, {kA}), Log(kD2, {kB, kC})}).failure);
    ASSERT_FALSE(Store(dir / "VARDO.DB")->Store({Log(kD2, {kB, kC}), Log(kD3, {kE})}).failure);
    FactsOutcome read = Store(dir / "VARDO.DB")->Read(kD2, kD2);
    ASSERT_FALSE(read.failure);
    EXPECT_EQ(read.facts.firstDay, kD1);
    ASSERT_EQ(read.facts.calls.size(), 2u);
    EXPECT_EQ(read.facts.calls[0].name, "Bert Olsen");
    EXPECT_EQ(read.facts.calls[0].alias, "Bert Olsen A");
    EXPECT_EQ(read.facts.calls[0].logon, 1100);
    EXPECT_EQ(read.facts.calls[1].name, "Clara Meyer");
    EXPECT_TRUE(read.facts.calls[1].firstCall);
}

// A file where the history should be that is not one: the message names
// it and says why, and it is left exactly as it was.
struct RefusedCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string reason;
};

void Sql(const fs::path& db, const char* sql) {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    sqlite3_close(handle);
}

TEST(HistoryStore, RefusesWhatIsNotItsHistoryAndLeavesItAlone) {
    const std::vector<RefusedCase> cases = {
        {"a text file", [](const fs::path& db) { WriteFile(db, "This is not a database, it is a letter.\n" + std::string(600, 'x')); },
         "it is not an SQLite database"},
        {"another program's database", [](const fs::path& db) { Sql(db, "CREATE TABLE mail (id INTEGER); INSERT INTO mail VALUES (1)"); },
         "it is an SQLite database of another program, not a history of vardo"},
        {"a newer history", [](const fs::path& db) {
             // A history of ours, its format raised by a release to come.
             PosixFileSystem fs;
             HistoryStore store(fs, DosPath{db.string(), db});
             ASSERT_FALSE(store.Store({Log(kD1, {kA})}).failure);
             Sql(db, "PRAGMA user_version = 3; CREATE TABLE later (x)");
         },
         "it holds the history in format 3, which a newer vardo wrote; this one reads format 2"},
        {"a directory", [](const fs::path& db) { fs::create_directory(db); }, "Is a directory"},
    };
    for (const RefusedCase& c : cases) {
        TempDir dir;
        const fs::path db = dir / "VARDO.DB";
        c.make(db);
        const DirSnapshot before = Snapshot(dir.path());
        const std::string looked = Looked(dir.path());
        const std::string named = "History: cannot store the new calls in " + db.string() + ": " + c.reason +
                                  "\nIt is as it was; a later run stores the calls that the BBS's logs still hold.";
        StoreOutcome stored = Store(db)->Store({Log(kD2, {kB})});
        ASSERT_TRUE(stored.failure) << c.name;
        EXPECT_EQ(stored.failure->message, named) << c.name;
        EXPECT_EQ(stored.failure->exitCode, 74);
        FactsOutcome read = Store(db)->Read(kD1, kD2);
        ASSERT_TRUE(read.failure) << c.name;
        EXPECT_EQ(read.failure->message, "History: cannot read the history in " + db.string() + ": " + c.reason + "\nIt is left as it is.")
            << c.name;
        ForgetOutcome forgot = Store(db)->Forget("Ann Lindqvist");
        ASSERT_TRUE(forgot.failure) << c.name;
        EXPECT_NE(forgot.failure->message.find("Nothing was forgotten."), std::string::npos);
        EXPECT_EQ(Snapshot(dir.path()), before) << c.name;
        EXPECT_EQ(Looked(dir.path()), looked) << c.name;
    }
}

TEST(HistoryStore, FollowsOnlyTheLinksTheWalkFollows) {
    TempDir dir;
    fs::create_directory(dir / "real");
    // root's or the user's own link is followed: the history is made where it leads.
    fs::create_symlink("real/history.db", dir / "VARDO.DB");
    ASSERT_FALSE(Store(dir / "VARDO.DB")->Store({Log(kD2, {kA})}).failure);
    EXPECT_EQ(StoredCalls(dir / "real/history.db"), Expected({{kD2, kA}}));
    EXPECT_TRUE(fs::is_symlink(dir / "VARDO.DB"));

    if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    fs::create_symlink("real/history.db", dir / "OTHER.DB");
    ASSERT_EQ(lchown((dir / "OTHER.DB").c_str(), 65534, 65534), 0);
    const Bytes before = ReadFile(dir / "real/history.db");
    StoreOutcome refused = Store(dir / "OTHER.DB")->Store({Log(kD2, {kA, kB})});
    ASSERT_TRUE(refused.failure);
    EXPECT_NE(refused.failure->message.find("a symbolic link owned by nobody"), std::string::npos) << refused.failure->message;
    EXPECT_EQ(ReadFile(dir / "real/history.db"), before);
}

}  // namespace
}  // namespace vd::test
