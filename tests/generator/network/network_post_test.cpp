// vardo posting the board's calls ([interbbs] post = yes), the real
// program on a board whose logs the test writes as the host does: the
// first run passes over what the logs hold, every later call goes into the
// JAM base once (whatever the runs and the midnight rename), as one
// message of the first form with its kludges, the tag in the echotoss
// file; a hidden caller never; at most twenty a run. A post that fails
// (the base locked by the tosser past the wait, damaged, the memory of
// what was posted unreadable) says so with its exit code, leaves the base
// as it was, and the call goes with a later run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "tests/generator/history/history_test_support.h"
#include "tests/generator/network/network_test_support.h"
#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

const CallLogRecord kAnn = Call("Ann Lindqvist", 2215, 2250, 1, 2400, "Annie");
const CallLogRecord kBert = Call("Bert Olsen", 815, 840, 2, 14400, "Bo");
const CallLogRecord kClara = Call("Clara Meyer", 1201, 1230, 1, 9600, "Cee");

void Sql(const fs::path& db, const char* sql) {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    sqlite3_close(handle);
}

std::string Line(const RunResult& run, const std::string& start) {
    const size_t at = run.out.find("\n" + start);
    if (at == std::string::npos) return "";
    return run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
}

TEST(VardoPosting, TheFirstRunPassesOverTheLogsThenEachNewCallIsPostedOnce) {
    NetworkBoard board;
    board.Logs({kAnn}, {kBert});
    RunResult first = board.Run();
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(Line(first, "\u25A0 Posting to"), "\u25A0 Posting to FSX_DAT begins: the calls from now on are posted");
    EXPECT_TRUE(fs::is_empty(board / "msgs"));
    EXPECT_FALSE(fs::exists(board / "echotoss.log"));
    EXPECT_EQ(QueryText(board / "VARDO.DB", "SELECT began FROM posting"), "2024-06-04");
    EXPECT_EQ(QueryText(board / "VARDO.DB", "SELECT count(*) FROM posted WHERE msgid IS NULL"), "2");

    // A call after the first run: posted, as the readers of the echo read it.
    board.Logs({kAnn}, {kBert, kClara});
    RunResult second = board.Run({}, kCentralEurope);
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(Line(second, "\u25A0 Posted"), "\u25A0 Posted 1 call to FSX_DAT");
    std::vector<PostedMessage> posted = board.Posted();
    ASSERT_EQ(posted.size(), 1u);
    const PostedMessage& m = posted[0];
    EXPECT_EQ(m.from, "ibbslastcall");
    EXPECT_EQ(m.to, "All");
    EXPECT_EQ(m.subject, "ibbslastcall-data");
    EXPECT_EQ(m.lines, (std::vector<std::string>{"Cee", "The Cellar BBS", "06/04/24", "12:01pm", "Oslo, Norway",
                                                  "Ezycom 1.48/Linux", "cellar.example:2323"}));
    EXPECT_TRUE(m.msgId.starts_with("21:4/107 ") && m.msgId.size() == 17) << m.msgId;
    EXPECT_EQ(m.kludges, (std::vector<std::string>{"TZUTC: 0200", "CHRS: CP437 2"}));
    EXPECT_EQ(m.pid, "Vardo 0.40");
    // JAM keeps the local time: the call's log-on on the board's clock.
    EXPECT_EQ(m.dateWritten, static_cast<uint32_t>(ClockSeconds(2024, 6, 4, 12, 1)));
    EXPECT_TRUE(m.text.ends_with("\r>>> END\r--- Vardo 0.40\r * Origin: The Cellar BBS (21:4/107)\r")) << m.text;
    EXPECT_EQ(ReadFile(board / "echotoss.log"), "FSX_DAT\n");

    // Again: nothing new, nothing written.
    const DirSnapshot msgs = Snapshot(board / "msgs");
    const Bytes db = ReadFile(board / "VARDO.DB");
    RunResult again = board.Run();
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(Line(again, "\u25A0 Posted"), "");
    EXPECT_EQ(Snapshot(board / "msgs"), msgs);
    EXPECT_EQ(ReadFile(board / "VARDO.DB"), db);

    // Midnight: the host renames TODAY.BBS to YESTER.BBS (its time kept)
    // and begins a new one. Nothing of it is posted again.
    board.Logs({kBert, kClara}, {}, UtcTime(2024, 6, 4, 12, 0), UtcTime(2024, 6, 5, 0, 5));
    RunResult renamed = board.Run();
    ASSERT_EQ(renamed.exitCode, 0) << renamed.err;
    EXPECT_EQ(Snapshot(board / "msgs"), msgs);
    // The same caller the next day, with the same record: a call of its own.
    board.Logs({kBert, kClara}, {kClara}, UtcTime(2024, 6, 4, 12, 0), UtcTime(2024, 6, 5, 12, 40));
    RunResult nextDay = board.Run();
    ASSERT_EQ(nextDay.exitCode, 0) << nextDay.err;
    posted = board.Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].lines[2], "06/05/24");
    EXPECT_NE(posted[1].msgId, posted[0].msgId);
    // Two identical records of a day are two calls.
    board.Logs({kBert, kClara}, {kClara, kClara}, UtcTime(2024, 6, 4, 12, 0), UtcTime(2024, 6, 5, 12, 45));
    ASSERT_EQ(board.Run().exitCode, 0);
    EXPECT_EQ(board.Aliases(), (std::vector<std::string>{"Cee", "Cee", "Cee"}));
    std::set<std::string> ids;
    for (const PostedMessage& p : board.Posted()) ids.insert(p.msgId);
    EXPECT_EQ(ids.size(), 3u);
}

TEST(VardoPosting, NeverPostsAHiddenCallerOrOneWithoutAName) {
    NetworkBoard board;
    board.Logs({}, {kAnn});
    ASSERT_EQ(board.Run().exitCode, 0);
    const CallLogRecord local = Call("Sysop", 1300, 1310, 3, 0, "The Boss");
    const CallLogRecord nameless = Call("Eve Nobody", 1320, 1330, 1, 2400, " ");
    board.Logs({}, {kAnn, kBert, local, nameless, kClara});
    const std::vector<std::string> hiding = {"--hide", "BERT OLSEN", "--hide-local"};
    RunResult run = board.Run(hiding);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(board.Aliases(), std::vector<std::string>{"Cee"});
    // Shown again later, they stay unposted: their calls were hidden.
    ASSERT_EQ(board.Run().exitCode, 0);
    EXPECT_EQ(board.Aliases(), std::vector<std::string>{"Cee"});
    // With names = name, the name goes out.
    TakingPart byName = NetworkBoard::Posting();
    byName.more = "names = name\n";
    WriteFile(board / "VARDO.INI", NetworkIni(byName));
    board.Logs({}, {kAnn, kBert, local, nameless, kClara, Call("Fred Fish", 1400, 1405, 2, 2400, "Freddy")});
    ASSERT_EQ(board.Run().exitCode, 0);
    EXPECT_EQ(board.Aliases(), (std::vector<std::string>{"Cee", "Fred Fish"}));
}

TEST(VardoPosting, PostsAtMostTwentyARunTheOldestFirst) {
    NetworkBoard board;
    board.Logs({}, {});
    ASSERT_EQ(board.Run().exitCode, 0);
    std::vector<CallLogRecord> calls;
    std::vector<std::string> aliases;
    for (int k = 0; k < 25; ++k) {
        const uint16_t at = static_cast<uint16_t>(800 + k);
        calls.push_back(Call("Caller " + std::to_string(k), at, at, 1, 2400, "C" + std::to_string(k)));
        aliases.push_back("C" + std::to_string(k));
    }
    board.Logs({}, calls);
    RunResult run = board.Run();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Line(run, "\u25A0 Posted"), "\u25A0 Posted 20 calls to FSX_DAT; 5 calls wait for the next run");
    EXPECT_EQ(board.Aliases(), std::vector<std::string>(aliases.begin(), aliases.begin() + 20));
    run = board.Run();
    EXPECT_EQ(Line(run, "\u25A0 Posted"), "\u25A0 Posted 5 calls to FSX_DAT");
    EXPECT_EQ(board.Aliases(), aliases);
}

// What a run stopped after its message reached the base and before it was
// remembered (a kill, a full disk) leaves: the next run finds the message
// by its MSGID, remembers it, and names the area for the tosser again.
TEST(VardoPosting, ACallFoundInTheBaseIsRememberedAndNotPostedAgain) {
    NetworkBoard board;
    board.Logs({}, {kAnn});
    ASSERT_EQ(board.Run().exitCode, 0);
    board.Logs({}, {kAnn, kBert});
    ASSERT_EQ(board.Run().exitCode, 0);
    ASSERT_EQ(board.Aliases(), std::vector<std::string>{"Bo"});
    Sql(board / "VARDO.DB", "DELETE FROM posted WHERE msgid IS NOT NULL");
    fs::remove(board / "echotoss.log");
    const DirSnapshot msgs = Snapshot(board / "msgs");
    RunResult run = board.Run();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Line(run, "\u25A0 1 call"), "\u25A0 1 call was in the base already");
    EXPECT_EQ(Snapshot(board / "msgs"), msgs);
    EXPECT_EQ(ReadFile(board / "echotoss.log"), "FSX_DAT\n");
    EXPECT_EQ(QueryText(board / "VARDO.DB", "SELECT count(*) FROM posted WHERE msgid IS NOT NULL"), "1");
}

// A record lock of the .jhr's first byte, as a tosser takes it, held by
// this process for as long as the object lives.
class TosserLock {
public:
    explicit TosserLock(const fs::path& jhr) : fd_(open(jhr.c_str(), O_RDWR)) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1;
        EXPECT_EQ(fcntl(fd_, F_OFD_SETLK, &lock), 0) << jhr;
    }
    ~TosserLock() { close(fd_); }
    TosserLock(const TosserLock&) = delete;
    TosserLock& operator=(const TosserLock&) = delete;

private:
    int fd_;
};

struct FailureCase {
    const char* name;
    int exitCode;
    std::string message;  // standard error, the base's path as "@BASE" and VARDO.DB's as "@DB"
    // Makes the failure; gives what takes it away again (or nothing).
    std::function<std::function<void()>(const NetworkBoard&)> fail;
};

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) text.replace(at, what.size(), with);
    return text;
}

TEST(VardoPosting, AFailedPostLeavesTheBaseAsItWasAndALaterRunPostsTheCall) {
    const std::vector<FailureCase> cases = {
        {"the base locked by the tosser past the wait", 75,
         "InterBBS: The message base @BASE.jhr stayed locked by another program for 30 seconds; nothing was posted\n"
         "A later run posts the call.\n",
         [](const NetworkBoard& board) {
             auto lock = std::make_shared<TosserLock>(board.Area() + ".jhr");
             return [lock]() mutable { lock.reset(); };
         }},
        {"a damaged base", 76,
         "InterBBS: The message base file @BASE.jhr is not the header of a JAM message base; nothing was posted\n"
         "A later run posts the calls once the base is repaired.\n",
         [](const NetworkBoard& board) {
             const fs::path jhr = board.Area() + ".jhr";
             const Bytes whole = ReadFile(jhr);
             Bytes damaged = whole;
             damaged[0] = 'X';
             WriteFile(jhr, damaged);
             return [jhr, whole] { WriteFile(jhr, whole); };
         }},
        {"the memory of what was posted unreadable", 74,
         "History: cannot read what was posted to the network from @DB: it is not an SQLite database\n"
         "Nothing was posted; a later run posts the calls.\n",
         [](const NetworkBoard& board) {
             const fs::path db = board / "VARDO.DB";
             const Bytes whole = ReadFile(db);
             WriteFile(db, "Notes of the sysop, not a database, whatever its name says." + std::string(600, '.'));
             return [db, whole] { WriteFile(db, whole); };
         }},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkBoard board;
        board.Logs({}, {kAnn});
        ASSERT_EQ(board.Run().exitCode, 0);
        board.Logs({}, {kAnn, kBert});
        ASSERT_EQ(board.Run().exitCode, 0);
        board.Logs({}, {kAnn, kBert, kClara});
        std::function<void()> undo = c.fail(board);
        const DirSnapshot msgs = Snapshot(board / "msgs");
        const Bytes toss = ReadFile(board / "echotoss.log");
        RunResult failed = board.Run();
        EXPECT_EQ(failed.exitCode, c.exitCode) << failed.out << failed.err;
        const std::string base = fs::path(board.Area()).lexically_relative(board.bbs().root()).string();
        const std::string db = "VARDO.DB (" + fs::canonical(board.bbs().root()).string() + "/VARDO.DB)";
        EXPECT_EQ(failed.err, Replaced(Replaced(c.message, "@BASE", base), "@DB", db));
        EXPECT_EQ(failed.out.find("Processing successful"), std::string::npos);
        // The bulletins were written all the same.
        EXPECT_NE(ReadFile(board / "txt/LASTCALL.ASC").find("Clara Meyer"), std::string::npos);
        EXPECT_EQ(Snapshot(board / "msgs"), msgs);
        EXPECT_EQ(ReadFile(board / "echotoss.log"), toss);
        undo();
        RunResult later = board.Run();
        ASSERT_EQ(later.exitCode, 0) << later.err;
        EXPECT_EQ(board.Aliases(), (std::vector<std::string>{"Bo", "Cee"}));
    }
}

// The history and the posting share VARDO.DB: a history of the format
// before posting is read as it is, and brought up when posting writes.
TEST(VardoPosting, KeepsWhatWasPostedInTheHistorysDatabase) {
    NetworkBoard board;
    board.Logs({kAnn}, {kBert});
    ASSERT_EQ(board.Run({"--history"}).exitCode, 0);
    board.Logs({kAnn}, {kBert, kClara});
    ASSERT_EQ(board.Run({"--history"}).exitCode, 0);
    EXPECT_EQ(board.Aliases(), std::vector<std::string>{"Cee"});
    EXPECT_EQ(StoredCalls(board / "VARDO.DB").size(), 3u);
    EXPECT_EQ(QueryText(board / "VARDO.DB", "PRAGMA user_version"), "2");
    EXPECT_EQ(QueryText(board / "VARDO.DB", "SELECT count(*) FROM posted"), "3");
}

}  // namespace
}  // namespace vd::test
