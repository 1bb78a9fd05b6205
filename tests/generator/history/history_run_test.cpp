// vardo --history and --forget on a small board, the real program on real
// files: the calls kept beside VARDO.CFG (or where --history says), the
// bulletins as without the history, nothing written when nothing is new,
// a failure of the history reported after the bulletins with its own exit
// code, and --forget doing nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(VardoHistory, AFailureIsReportedAfterTheBulletinsWithItsOwnExitCode) {
    auto plain = Board();
    ASSERT_EQ(plain->RunVardo({"--json", "calls.json"}, InUtc()).exitCode, 0);
    auto bbs = Board();
    WriteFile(*bbs / "VARDO.DB", "My notes, not a database.\n");
    RunResult run = bbs->RunVardo({"--history", "--json", "calls.json"}, InUtc());
    EXPECT_EQ(run.exitCode, 74);
    EXPECT_EQ(run.err, "History: cannot store the new calls in VARDO.DB (" + fs::canonical(bbs->root()).string() +
                           "/VARDO.DB): it is not an SQLite database\n"
                           "It is as it was; a later run stores the calls that the BBS's logs still hold.\n");
    EXPECT_EQ(run.out.find("Processing successful"), std::string::npos) << run.out;
    EXPECT_EQ(Bulletins(*bbs), Bulletins(*plain));
    EXPECT_EQ(ReadFile(*bbs / "calls.json"), ReadFile(*plain / "calls.json"));
    EXPECT_EQ(ReadFile(*bbs / "VARDO.DB"), "My notes, not a database.\n");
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
