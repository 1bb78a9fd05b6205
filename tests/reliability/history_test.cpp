// The history's store under failure, as a run will meet it, through the
// history's driver in a process of its own and through vardo itself: a
// file or directory it may not write, a full or read-only disk, a reader
// that holds the database, and kills at any moment of a write. Each time a
// message that names the file and says why, the history's exit code, the
// database as it was (and vardo's outputs written, from what it holds);
// after a kill the database is whole and the next run stores each call
// once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <thread>

#include "tests/generator/history/history_test_support.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A board's logs in dir/ezy: YESTER.BBS empty, TODAY.BBS with calls
// [0, calls) of the test's made-up log, written today at noon.
void Logs(const fs::path& dir, int calls) {
    fs::create_directories(dir / "ezy");
    const std::time_t noon = std::time(nullptr) / 86400 * 86400 + 12 * 3600;
    WriteFile(dir / "ezy/YESTER.BBS", "");
    WriteFile(dir / "ezy/TODAY.BBS", CallRecords(0, calls));
    const timespec yesterday[2] = {{noon - 86400, 0}, {noon - 86400, 0}}, today[2] = {{noon, 0}, {noon, 0}};
    utimensat(AT_FDCWD, (dir / "ezy/YESTER.BBS").c_str(), yesterday, 0);
    utimensat(AT_FDCWD, (dir / "ezy/TODAY.BBS").c_str(), today, 0);
}

RunResult Store(const fs::path& dir, RunOptions options = {}, const std::string& busyMs = "10000") {
    options.args = {"store", "--busy-ms", busyMs, (dir / "VARDO.DB").string(), (dir / "ezy").string()};
    return test::Run(HistoryDriver().string(), options);
}

// The failure as the history reports it: the file named, why, what is left.
void ExpectRefused(const RunResult& run, const fs::path& db, const std::string& why) {
    EXPECT_EQ(run.exitCode, 74) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("History: cannot store the new calls in " + db.string() + ": " + why, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nIt is as it was; a later run stores the calls that the BBS's logs still hold.\n"), std::string::npos)
        << run.err;
}

struct RightsCase {
    const char* name;
    bool fileWritable, directoryWritable;
    std::string why;
};

TEST(HistoryFailures, AFileOrDirectoryTheRunMayNotWriteIsNamedWithItsOwner) {
    if (std::string why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    const std::vector<RightsCase> cases = {
        {"read-only file", false, true, "it may not be written: Permission denied: owned by root; running as nobody"},
        {"read-only directory", true, false,
         "no journal can be made in its directory: Permission denied: directory owned by root; running as nobody"},
    };
    for (const RightsCase& c : cases) {
        TempDir top;
        const fs::path dir = top / "board";
        Logs(dir, 5);
        ASSERT_EQ(Store(dir).out, "stored 5\n");
        Logs(dir, 8);
        ShareWithEveryone(dir);
        fs::permissions(dir / "ezy", fs::perms::all, fs::perm_options::add);
        const fs::path db = dir / "VARDO.DB";
        if (c.fileWritable) {
            ASSERT_EQ(chown(db.c_str(), kNobody, kNogroup), 0);
        }
        if (!c.directoryWritable) fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                             fs::perms::others_read | fs::perms::others_exec);
        const Bytes before = ReadFile(db);
        RunOptions asNobody;
        asNobody.unprivileged = true;
        RunResult run = Store(dir, asNobody);
        ExpectRefused(run, db, c.why);
        EXPECT_EQ(ReadFile(db), before) << c.name;
        EXPECT_FALSE(fs::exists(dir / "VARDO.DB-journal")) << c.name;
        // What is stored can still be read.
        RunOptions series = asNobody;
        series.args = {"series", db.string(), "2030-01-01"};
        EXPECT_EQ(test::Run(HistoryDriver().string(), series).exitCode, 0) << c.name;
    }
}

// A root run (cron's) takes the board owner's rights before anything else;
// SQLite, opening the database through the directory the run holds, works
// with them all the same, and the history is the owner's file.
TEST(HistoryRights, ARootRunKeepsTheHistoryAsTheBoardsOwner) {
    if (std::string why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    BbsFixture bbs(FixtureText("three"));
    ShareWithEveryone(bbs.root());
    for (const auto& entry : fs::recursive_directory_iterator(bbs.root()))
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNogroup), 0) << entry.path();
    ASSERT_EQ(chown(bbs.root().c_str(), kNobody, kNogroup), 0);
    RunResult run = bbs.RunVardo({"--history"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(stat((bbs / "VARDO.DB").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(StoredRows(bbs / "VARDO.DB").size(), 3u);
}

TEST(HistoryFailures, AFullDiskLeavesTheHistoryAsItWasUntilThereIsRoom) {
    if (!SmallFileSystem::Available()) GTEST_SKIP() << "needs a tmpfs (mount as root)";
    TempDir top;
    const fs::path dir = top / "board";
    SmallFileSystem disk(dir, 1024 * 1024);
    Logs(dir, 20);
    const fs::path db = dir / "VARDO.DB";
    // No room for a new history: none is left behind, not even empty.
    disk.Fill();
    ExpectRefused(Store(dir), db, "the disk is full");
    EXPECT_FALSE(fs::exists(db));
    EXPECT_FALSE(fs::exists(dir / "VARDO.DB-journal"));
    fs::remove(dir / "filler");
    ASSERT_EQ(Store(dir).out, "stored 20\n");
    const Bytes before = ReadFile(db);
    // Enough new calls to need new pages, and no room for them.
    Logs(dir, 1500);
    disk.Fill();
    ExpectRefused(Store(dir), db, "the disk is full");
    EXPECT_EQ(ReadFile(db), before);
    EXPECT_FALSE(fs::exists(dir / "VARDO.DB-journal"));
    EXPECT_EQ(IntegrityCheck(db), "ok");
    fs::remove(dir / "filler");
    EXPECT_EQ(Store(dir).out, "stored 1480\n");
    EXPECT_EQ(StoredRows(db).size(), 1500u);
}

TEST(HistoryFailures, AReadOnlyFileSystemIsSaidSo) {
    if (!SmallFileSystem::Available()) GTEST_SKIP() << "needs a tmpfs (mount as root)";
    TempDir top;
    const fs::path dir = top / "board";
    SmallFileSystem disk(dir, 256 * 1024);
    Logs(dir, 3);
    ASSERT_EQ(Store(dir).out, "stored 3\n");
    Logs(dir, 4);
    const Bytes before = ReadFile(dir / "VARDO.DB");
    disk.MakeReadOnly();
    ExpectRefused(Store(dir), dir / "VARDO.DB", "it may not be written: Read-only file system");
    EXPECT_EQ(ReadFile(dir / "VARDO.DB"), before);
}

// A sysop's own reader, sqlite3, in the middle of a read that it holds
// open for a while (a dashboard, a long query).
class Reader {
public:
    Reader(const fs::path& db, int seconds) {
        RunOptions options;
        // It waits out the probes below, each of which holds the database
        // for a moment: one in its way would leave it holding nothing.
        options.args = {"-cmd", ".timeout 5000", db.string(), "BEGIN", "SELECT count(*) FROM calls",
                        ".shell sleep " + std::to_string(seconds), "COMMIT"};
        reader_.emplace("/usr/bin/sqlite3", options);
        // Until it holds the database, a writer gets in at once.
        for (int tries = 0; tries < 200; ++tries) {
            RunOptions probe;
            probe.args = {"-cmd", ".timeout 0", db.string(), "BEGIN EXCLUSIVE; ROLLBACK"};
            if (test::Run("/usr/bin/sqlite3", probe).exitCode != 0) return;
            std::this_thread::sleep_for(milliseconds(20));
        }
        ADD_FAILURE() << "sqlite3 never held the database";
    }
    void Finish() { reader_->Wait(); }

private:
    std::optional<Background> reader_;
};

TEST(HistoryFailures, AReaderThatHoldsTheDatabaseIsWaitedForAWhileOnly) {
    if (!fs::exists("/usr/bin/sqlite3")) GTEST_SKIP() << "sqlite3 is not installed (scripts/install-deps.sh test installs it)";
    TempDir dir;
    Logs(dir.path(), 4);
    ASSERT_EQ(Store(dir.path()).out, "stored 4\n");
    Logs(dir.path(), 6);
    const fs::path db = dir / "VARDO.DB";
    const Bytes before = ReadFile(db);
    {
        Reader reader(db, 4);
        const auto start = steady_clock::now();
        RunResult run = Store(dir.path(), {}, "600");
        const auto waited = steady_clock::now() - start;
        ExpectRefused(run, db, "another program kept it locked for more than 600 ms (a reader such as sqlite3 or a dashboard, or another vardo)");
        EXPECT_GE(waited, milliseconds(600));
        EXPECT_LT(waited, milliseconds(3500)) << "the wait is bounded";
        EXPECT_EQ(ReadFile(db), before);
        reader.Finish();
    }
    // Within the wait, a reader that finishes is simply waited for.
    {
        Logs(dir.path(), 7);
        Reader reader(db, 1);
        EXPECT_EQ(Store(dir.path(), {}, "10000").out, "stored 3\n");
        reader.Finish();
    }
    EXPECT_EQ(StoredRows(db).size(), 7u);
}


// Rounds of a writer of the history killed: each round grow() adds calls
// to the logs, the writer (program with options) starts and is killed
// anywhere in a run as long as runTime or, every other round, within its
// write (once its journal is there); then check(round) runs the next
// writer and holds the database to the promises. At least 100 rounds, and
// more while a minute lasts.
struct KillTally {
    int rounds = 0, aimed = 0, hotJournals = 0;
};
KillTally KillRoundByRound(const fs::path& journal, std::chrono::microseconds runTime, uint32_t seed, const std::function<void()>& grow,
                           const std::string& program, const RunOptions& options, const std::function<void(int)>& check) {
    std::mt19937 random(seed);
    KillTally tally;
    Rounds rounds(100, 160, std::chrono::seconds(60));
    while (rounds.Next()) {
        grow();
        {
            Background run(program, options);
            if (rounds.done() % 2 == 0) {
                // Anywhere in the run.
                std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<uint32_t>(runTime.count() + 1)));
            } else {
                // Within the write: once its journal is there, a little later.
                const auto deadline = steady_clock::now() + std::chrono::seconds(5);
                while (!fs::exists(journal) && steady_clock::now() < deadline) {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
                ++tally.aimed;
            }
            run.Kill(SIGKILL);
            run.Wait();
        }
        if (fs::exists(journal)) ++tally.hotJournals;
        check(rounds.done());
        if (testing::Test::HasFatalFailure()) break;
    }
    tally.rounds = rounds.done();
    return tally;
}

// Whole as the kill left it (a reader undoes a write cut short), and after
// the next run each of the logs' calls there once.
void ExpectEachCallOnce(const fs::path& db, int calls, int round) {
    ASSERT_EQ(IntegrityCheck(db), "ok") << "round " << round;
    // Every call of the logs has a name of its own: as many names as rows.
    const std::string counted = QueryText(db, "SELECT count(*) || ' ' || count(DISTINCT name) FROM calls");
    ASSERT_EQ(counted, std::to_string(calls) + " " + std::to_string(calls)) << "rows and names in round " << round;
}

void ExpectKillsHitWrites(const KillTally& tally, const std::string& writer) {
    std::cout << tally.rounds << " kills of " << writer << ", " << tally.aimed << " of them aimed within a write; "
              << tally.hotJournals << " left a write cut short for the next run to undo\n";
    EXPECT_GE(tally.rounds, 100);
    EXPECT_GT(tally.hotJournals, 10) << "the kills must hit writes";
}

TEST(HistoryKills, KilledAtAnyMomentOfAWriteTheHistoryStaysWholeAndEachCallIsStoredOnce) {
    TempDir dir;
    const fs::path db = dir / "VARDO.DB";
    // How long a run that stores 150 calls takes here, to kill within it.
    Logs(dir.path(), 150);
    auto start = steady_clock::now();
    ASSERT_EQ(Store(dir.path()).exitCode, 0);
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(steady_clock::now() - start);
    int calls = 150;
    RunOptions options;
    options.args = {"store", db.string(), (dir / "ezy").string()};
    const KillTally tally = KillRoundByRound(
        dir / "VARDO.DB-journal", runTime, 29, [&] { Logs(dir.path(), calls += 150); }, HistoryDriver().string(), options,
        [&](int round) {
            ASSERT_EQ(IntegrityCheck(db), "ok") << "round " << round;
            RunResult next = Store(dir.path());
            ASSERT_EQ(next.exitCode, 0) << next.err;
            ExpectEachCallOnce(db, calls, round);
        });
    ExpectKillsHitWrites(tally, "the driver");
}

// The calls of today's log as the JSON of a run counts them.
int64_t CountedToday(const fs::path& json) {
    const std::string text = ReadFile(json);
    const size_t perDay = text.find("\"perDay\": [");
    if (perDay == std::string::npos) return -1;
    const size_t calls = text.rfind("\"calls\": ", text.find(']', perDay));
    return std::stoll(text.substr(calls + 9));
}

const std::vector<std::string> kHistoryRun = {"--quiet", "--history", "--json", "calls.json"};

// vardo itself killed while it keeps the board's new calls (the page of a
// run counts them, so they are kept before anything is written): the
// database stays whole, and the next run stores what the killed one did
// not, each call once, and (its JSON, every tenth round) counts them all.
TEST(HistoryKills, VardoKilledWhileItKeepsTheCallsLosesNoneAndStoresNoneTwice) {
    BbsFixture bbs(FixtureText("empty"));
    const fs::path db = bbs / "VARDO.DB";
    Logs(bbs.root(), 150);
    auto start = steady_clock::now();
    ASSERT_EQ(bbs.RunVardo({"--quiet", "--history"}).exitCode, 0);
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(steady_clock::now() - start);
    int calls = 150;
    RunOptions options;
    options.cwd = bbs.root();
    options.args = {"--quiet", "--history"};
    const KillTally tally = KillRoundByRound(
        bbs / "VARDO.DB-journal", runTime, 1448, [&] { Logs(bbs.root(), calls += 150); }, ProgramPath("vardo").string(), options,
        [&](int round) {
            ASSERT_EQ(IntegrityCheck(db), "ok") << "round " << round;
            // The JSON, which counts the whole history, every tenth round.
            const bool count = round % 10 == 0;
            RunResult next = bbs.RunVardo(count ? kHistoryRun : options.args);
            ASSERT_EQ(next.exitCode, 0) << next.err;
            ExpectEachCallOnce(db, calls, round);
            if (count) {
                ASSERT_EQ(CountedToday(bbs / "calls.json"), calls) << "round " << round;
            }
        });
    ExpectKillsHitWrites(tally, "vardo");
}

// A reader holding the database longer than a run waits: the run gives
// up keeping its new calls after 10 seconds, counts what the history
// holds, writes every output and then says what befell the history. Once
// the reader is done, the next run keeps the calls.
TEST(HistoryFailures, ALockedHistoryIsCountedAsItStandsAndEveryOutputWritten) {
    if (!fs::exists("/usr/bin/sqlite3")) GTEST_SKIP() << "sqlite3 is not installed (scripts/install-deps.sh test installs it)";
    BbsFixture bbs(FixtureText("empty"));
    Logs(bbs.root(), 4);
    ASSERT_EQ(bbs.RunVardo(kHistoryRun).exitCode, 0);
    ASSERT_EQ(CountedToday(bbs / "calls.json"), 4);
    Logs(bbs.root(), 6);
    {
        Reader reader(bbs / "VARDO.DB", 14);
        const auto started = steady_clock::now();
        RunResult run = bbs.RunVardo({"--history", "--json", "calls.json"});
        EXPECT_GE(steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(run.exitCode, 74) << run.out << run.err;
        EXPECT_NE(run.err.find("History: cannot store the new calls in VARDO.DB"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("another program kept it locked for more than 10 seconds"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Processing successful"), std::string::npos);
        // The outputs as the history stood, and the bulletins whole.
        EXPECT_EQ(CountedToday(bbs / "calls.json"), 4);
        EXPECT_NE(ReadFile(bbs / "txt/LASTCALL.ASC").find(CallLine(5)), std::string::npos);
        reader.Finish();
    }
    ASSERT_EQ(bbs.RunVardo(kHistoryRun).exitCode, 0);
    EXPECT_EQ(CountedToday(bbs / "calls.json"), 6);
    EXPECT_EQ(StoredRows(bbs / "VARDO.DB").size(), 6u);
}

}  // namespace
}  // namespace vd::test
