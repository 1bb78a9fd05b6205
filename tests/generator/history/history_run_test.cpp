// vardo --history and --forget on a small board, the real program on real
// files: the calls kept beside VARDO.CFG (or where --history says), the
// bulletins as without the history, the page, the JSON and the history
// bulletin counting the run's own calls and none that the filters hide,
// nothing written when nothing is new, a failure of the history reported
// after every output with its own exit code (the outputs made without
// it), and --forget doing nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/cp437.h"
#include "tests/generator/history/history_test_support.h"
#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kBulletins = {"txt/LASTCALL.ASC", "txt/LASTCALL.ANS", "txt/LASTCALL.AVT"};

std::map<std::string, Bytes> Bulletins(const BbsFixture& bbs) {
    std::map<std::string, Bytes> out;
    for (const std::string& name : kBulletins) out[name] = ReadFile(bbs / name);
    return out;
}

// The board of three calls, its logs written on 3 and 4 June 2024.
std::unique_ptr<BbsFixture> Board() {
    auto bbs = std::make_unique<BbsFixture>(FixtureText("three"));
    SetLogTimes(*bbs, UtcTime(2024, 6, 3, 22, 50), UtcTime(2024, 6, 4, 12, 30));
    return bbs;
}

RunOptions InUtc() {
    RunOptions options;
    options.env["TZ"] = "UTC";
    return options;
}

const std::vector<std::string> kThreeCalls = {"2024-06-03 Ann Lindqvist 2215-2250 node 1 baud 2400 did 12",
                                              "2024-06-04 Bert Olsen 815-840 node 2 baud 14400 did 18",
                                              "2024-06-04 Clara Meyer 1201-1230 node 1 baud 9600 did 129"};

TEST(VardoHistory, KeepsTheCallsBesideTheConfigurationAndTheBulletinsAsTheyWere) {
    auto plain = Board();
    ASSERT_EQ(plain->RunVardo({}, InUtc()).exitCode, 0);
    auto bbs = Board();
    RunResult run = bbs->RunVardo({"--history"}, InUtc());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Processing successful"), std::string::npos);
    EXPECT_EQ(Bulletins(*bbs), Bulletins(*plain));
    EXPECT_EQ(StoredCalls(*bbs / "VARDO.DB"), kThreeCalls);
    const std::vector<Row> rows = StoredRows(*bbs / "VARDO.DB");
    EXPECT_EQ(rows[0].logoffAt, UtcTime(2024, 6, 3, 22, 50));
    EXPECT_EQ(rows[0].utcOffset, 0);

    // The timer's next run: nothing new, nothing written.
    struct stat before {}, after {};
    ASSERT_EQ(stat((*bbs / "VARDO.DB").c_str(), &before), 0);
    const Bytes db = ReadFile(*bbs / "VARDO.DB");
    ASSERT_EQ(bbs->RunVardo({"--history", "--quiet"}, InUtc()).exitCode, 0);
    ASSERT_EQ(stat((*bbs / "VARDO.DB").c_str(), &after), 0);
    EXPECT_EQ(ReadFile(*bbs / "VARDO.DB"), db);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_FALSE(fs::exists(*bbs / "VARDO.DB-journal"));
}

TEST(VardoHistory, GoesWhereTheOptionSays) {
    const struct {
        std::vector<std::string> args;
        std::string file;
        bool aliases;
    } cases[] = {
        {{"--history", "calls.db"}, "calls.db", false},
        {{"--history=elsewhere/h.db"}, "elsewhere/h.db", false},
        // A switch after it is a switch, not a file.
        {{"--history", "-a"}, "VARDO.DB", true},
        {{"--history-days", "400"}, "VARDO.DB", false},
    };
    for (const auto& c : cases) {
        auto bbs = Board();
        fs::create_directory(*bbs / "elsewhere");
        RunResult run = bbs->RunVardo(c.args, InUtc());
        ASSERT_EQ(run.exitCode, 0) << c.file << ": " << run.err;
        EXPECT_EQ(StoredCalls(*bbs / c.file), kThreeCalls) << c.file;
        EXPECT_EQ(ReadFile(*bbs / "txt/LASTCALL.ASC").find("Annie") != std::string::npos, c.aliases) << c.file;
    }
}

// A history that cannot be read at all: every output is made without it
// (the JSON says "history": null, the history bulletin that a sysop's
// BBS shows is left as it was), and the failure is told after them.
TEST(VardoHistory, AFailureIsReportedAfterTheBulletinsWithItsOwnExitCode) {
    auto plain = Board();
    ASSERT_EQ(plain->RunVardo({"--json", "calls.json", "--html", "page.html"}, InUtc()).exitCode, 0);
    auto bbs = Board();
    WriteFile(*bbs / "VARDO.DB", "My notes, not a database.\n");
    WriteFile(*bbs / "txt/HISTORY.ASC", "the history bulletin of an earlier run");
    RunResult run = bbs->RunVardo({"--history", "--json", "calls.json", "--html", "page.html", "--history-bulletin"}, InUtc());
    EXPECT_EQ(run.exitCode, 74);
    EXPECT_EQ(run.err, "History: cannot store the new calls in VARDO.DB (" + fs::canonical(bbs->root()).string() +
                           "/VARDO.DB): it is not an SQLite database\n"
                           "It is as it was; a later run stores the calls that the BBS's logs still hold.\n");
    EXPECT_EQ(run.out.find("Processing successful"), std::string::npos) << run.out;
    EXPECT_EQ(Bulletins(*bbs), Bulletins(*plain));
    std::string json = ReadFile(*plain / "calls.json");
    json.insert(json.rfind("\n}\n"), ",\n  \"history\": null");
    EXPECT_EQ(ReadFile(*bbs / "calls.json"), json);
    EXPECT_EQ(ReadFile(*bbs / "page.html"), ReadFile(*plain / "page.html"));
    EXPECT_EQ(ReadFile(*bbs / "txt/HISTORY.ASC"), "the history bulletin of an earlier run");
    EXPECT_FALSE(fs::exists(*bbs / "txt/HISTORY.ANS"));
    EXPECT_EQ(ReadFile(*bbs / "VARDO.DB"), "My notes, not a database.\n");

    // An output that cannot be written still ends the run as it always
    // did, its runtime error after what befell the history.
    RunResult unwritable = bbs->RunVardo({"--history", "--json", "missing/calls.json"}, InUtc());
    EXPECT_EQ(unwritable.exitCode, 3) << unwritable.err;
    EXPECT_EQ(unwritable.err.rfind("History: cannot store the new calls in VARDO.DB", 0), 0u) << unwritable.err;
    EXPECT_NE(unwritable.err.find("\nRuntime error 003"), std::string::npos) << unwritable.err;

    // Where no output shows the history, it is kept while the outputs are
    // written: what befell it is still told after them, and first.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--history"},
                                                 std::vector<std::string>{"--history", "--text", "missing/callers.txt"}}) {
        SCOPED_TRACE(args.back());
        RunResult beside = bbs->RunVardo(args, InUtc());
        EXPECT_EQ(beside.exitCode, args.size() == 1 ? 74 : 3) << beside.err;
        EXPECT_EQ(beside.err.rfind("History: cannot store the new calls in VARDO.DB", 0), 0u) << beside.err;
        EXPECT_EQ(beside.err.find("Runtime error") != std::string::npos, args.size() > 1) << beside.err;
        EXPECT_EQ(Bulletins(*bbs), Bulletins(*plain));
    }
    EXPECT_EQ(ReadFile(*bbs / "VARDO.DB"), "My notes, not a database.\n");
}

std::vector<std::string> JsonLines(const fs::path& json) {
    const RunResult flat = RunScript("json_flat.py", json);
    EXPECT_EQ(flat.exitCode, 0) << flat.err;
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(flat.out, "\n"))
        if (line.starts_with("history")) lines.push_back(line);
    return lines;
}

// The run keeps its calls first, so that what shows the history counts
// them: here the board's first run, its history its two logs. A run with
// nothing new then writes nothing at all, outputs included.
TEST(VardoHistory, ThePageTheJsonAndTheHistoryBulletinCountTheRunsOwnCalls) {
    auto bbs = Board();
    // --history-bulletin keeps the history without being told.
    RunResult run = bbs->RunVardo({"--history-bulletin", "--html", "page.html", "--json", "calls.json"}, InUtc());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(StoredCalls(*bbs / "VARDO.DB"), kThreeCalls);

    EXPECT_EQ(JsonLines(*bbs / "calls.json"),
              (std::vector<std::string>{
                  "history.firstDay=\"2024-06-03\"", "history.lastDay=\"2024-06-04\"",
                  "history.perDay[0].date=\"2024-06-03\"", "history.perDay[0].calls=1",
                  "history.perDay[1].date=\"2024-06-04\"", "history.perDay[1].calls=2",
                  "history.perMonth[0].month=\"2024-06\"", "history.perMonth[0].calls=3", "history.hourDays=2",
                  "history.logonsByHour=[0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0]",
                  "history.topCallers[0].name=\"Clara Meyer\"", "history.topCallers[0].calls=1",
                  "history.topCallers[1].name=\"Bert Olsen\"", "history.topCallers[1].calls=1",
                  "history.topCallers[2].name=\"Ann Lindqvist\"", "history.topCallers[2].calls=1",
                  "history.newUsers[0].month=\"2024-06\"", "history.newUsers[0].users=3"}));
    const std::string page = ReadFile(*bbs / "page.html");
    EXPECT_NE(page.find("<p>3 calls in the 2 days since Monday 3 June 2024, 1.5 a day; the busiest day was Tuesday 4 June "
                        "2024 with 2.</p>"),
              std::string::npos);
    // The title line, the chart of days, the hours beside the three callers, the prompt.
    const std::vector<std::string> rows = AsciiRows(ReadFile(*bbs / "txt/HISTORY.ASC"));
    ASSERT_EQ(rows.size(), 17u);
    for (const std::string& row : rows) EXPECT_LE(Utf8ToCp437(row).size(), 79u) << row;
    EXPECT_EQ(rows[2], "Calls per day since 3 Jun                                               3 calls");
    EXPECT_EQ(rows[12], "08:00-09:00  33% ████████████████████    1. Clara Meyer                       1");
    for (const char* form : {"txt/HISTORY.ANS", "txt/HISTORY.AVT"}) EXPECT_TRUE(ReadFile(*bbs / form).ends_with("[ENTER]\x01")) << form;

    // The timer's next run: nothing new, and no file written.
    const DirSnapshot before = Snapshot(bbs->root());
    struct stat db {}, asc {};
    ASSERT_EQ(stat((*bbs / "VARDO.DB").c_str(), &db), 0);
    ASSERT_EQ(stat((*bbs / "txt/HISTORY.ASC").c_str(), &asc), 0);
    ASSERT_EQ(bbs->RunVardo({"--history-bulletin", "--html", "page.html", "--json", "calls.json"}, InUtc()).exitCode, 0);
    EXPECT_EQ(Snapshot(bbs->root()), before);
    struct stat dbAfter {}, ascAfter {};
    ASSERT_EQ(stat((*bbs / "VARDO.DB").c_str(), &dbAfter), 0);
    ASSERT_EQ(stat((*bbs / "txt/HISTORY.ASC").c_str(), &ascAfter), 0);
    EXPECT_EQ(dbAfter.st_mtim.tv_nsec, db.st_mtim.tv_nsec);
    EXPECT_EQ(ascAfter.st_ino, asc.st_ino);
    EXPECT_EQ(ascAfter.st_mtim.tv_nsec, asc.st_mtim.tv_nsec);
}

// Callers the filters hide are kept, and shown nowhere: not on the page,
// not in the JSON, not in the history bulletin.
TEST(VardoHistory, KeepsTheCallersTheFiltersHideAndShowsThemNowhere) {
    auto bbs = Board();
    RunResult run = bbs->RunVardo({"--hide", "bert olsen", "--history-bulletin", "--html", "page.html", "--json", "calls.json"}, InUtc());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(StoredCalls(*bbs / "VARDO.DB"), kThreeCalls);
    for (const char* output : {"page.html", "calls.json", "txt/HISTORY.ASC", "txt/HISTORY.ANS", "txt/HISTORY.AVT"})
        EXPECT_EQ(ReadFile(*bbs / output).find("Bert"), std::string::npos) << output;
    const std::vector<std::string> json = JsonLines(*bbs / "calls.json");
    EXPECT_NE(std::find(json.begin(), json.end(), "history.perDay[1].calls=1"), json.end());
    EXPECT_NE(ReadFile(*bbs / "txt/HISTORY.ASC").find("2 calls"), std::string::npos);
}

TEST(VardoHistory, ForgetsACallerAndDoesNothingElse) {
    auto bbs = Board();
    ASSERT_EQ(bbs->RunVardo({"--history"}, InUtc()).exitCode, 0);
    WriteFile(*bbs / "txt/LASTCALL.ASC", "the bulletin as the sysop left it");
    const DirSnapshot before = Snapshot((*bbs / "txt"));
    RunResult forgot = bbs->RunVardo({"--forget", "bo", "--forget", "ann lindqvist"}, InUtc());
    EXPECT_EQ(forgot.exitCode, 0) << forgot.err;
    EXPECT_EQ(forgot.out, "Forgot 1 call of bo in VARDO.DB.\nForgot 1 call of ann lindqvist in VARDO.DB.\n");
    EXPECT_EQ(forgot.err, "");
    EXPECT_EQ(Snapshot(*bbs / "txt"), before);
    EXPECT_EQ(StoredCalls(*bbs / "VARDO.DB"), std::vector<std::string>{kThreeCalls[2]});
    // The logs still hold them; they do not come back.
    ASSERT_EQ(bbs->RunVardo({"--history"}, InUtc()).exitCode, 0);
    EXPECT_EQ(StoredCalls(*bbs / "VARDO.DB"), std::vector<std::string>{kThreeCalls[2]});

    RunResult quiet = bbs->RunVardo({"--forget", "Nobody", "--quiet"}, InUtc());
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "");
    // Without a history there is nothing to forget, and none is made.
    auto fresh = Board();
    RunResult none = fresh->RunVardo({"--forget", "Ann Lindqvist"}, InUtc());
    EXPECT_EQ(none.out, "Forgot 0 calls of Ann Lindqvist in VARDO.DB.\n");
    EXPECT_FALSE(fs::exists(*fresh / "VARDO.DB"));
}

}  // namespace
}  // namespace vd::test
