// What vardo does when the BBS's files or the disk let it down: the exit
// code, the message naming the file, and nothing written but what must be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

struct FailureCase {
    std::string name;
    std::vector<std::string> args;
    // Runs before the first snapshot is taken, so what it changes is not counted as a change made
    // by the run.
    std::function<void(const BbsFixture&)> damage;
    // Codes below 200 also require a runtime error line on standard error; for 249 and 255 the
    // code and the untouched files are what is checked.
    int exitCode;
    std::string stderrMentions;        // a piece of the line that names the file
    // A bulletin listed here must be written and complete, not merely allowed to change.
    std::vector<std::string> written;  // bulletins this run may write (in txt/)
    bool unprivileged = false;
    long openFiles = -1;  // a limit on open files for the run
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class VardoFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(VardoFailure, StopsWithTheErrorAndWritesNothingElse) {
    const FailureCase& c = GetParam();
#ifdef VD_SANITIZED
    if (c.openFiles >= 0) GTEST_SKIP() << "the sanitizer runtime needs file handles of its own";
#endif
#ifdef VD_EMULATED
    if (c.openFiles >= 0) GTEST_SKIP() << "the emulator needs file handles of its own";
#endif
    BbsFixture bbs(FixtureText("three"));
    // Bulletins of an earlier run, which a failure must leave alone.
    for (const char* kind : {"ASC", "ANS", "AVT"}) WriteFile(bbs / "txt" / (std::string("LASTCALL.") + kind), "old bulletin");
    RunOptions options;
    options.unprivileged = c.unprivileged;
    options.openFilesLimit = c.openFiles;
    if (c.unprivileged) {
        // Everything open to the unprivileged user, but for the damage below.
        ShareWithEveryone(bbs.root());
        for (const auto& entry : fs::recursive_directory_iterator(bbs.root()))
            fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : fs::perms(0666), fs::perm_options::add);
    }
    c.damage(bbs);
    auto before = bbs.Snapshot();
    RunResult run = bbs.RunVardo(c.args, options);

    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    if (c.exitCode < 200) {
        char line[64];
        std::snprintf(line, sizeof line, "Runtime error %03d at ", c.exitCode);
        EXPECT_EQ(run.err.rfind(line, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.stderrMentions), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Processing successful"), std::string::npos);
    }

    auto after = bbs.Snapshot();
    for (const auto& [name, contents] : after) {
        auto old = before.find(name);
        bool mayChange = false;
        for (const auto& w : c.written) mayChange |= name == "txt/" + w;
        if (mayChange) {
            EXPECT_NE(contents, "old bulletin") << name << " should have been written";
            EXPECT_EQ(contents.back(), '\x01') << name << " is not a complete bulletin";
        } else {
            ASSERT_NE(old, before.end()) << "unexpected new file " << name;
            EXPECT_EQ(contents, old->second) << name << " changed";
        }
    }
    for (const auto& [name, contents] : before) EXPECT_TRUE(after.count(name)) << name << " disappeared";
}

void Remove(const BbsFixture& bbs, const std::string& file) { fs::remove(bbs / file); }

void Append(const BbsFixture& bbs, const std::string& file, const std::string& bytes) {
    WriteFile(bbs / file, ReadFile(bbs / file) + bytes);
}

// A size beyond the end leaves the contents as they are, so a case has to pass a size smaller than
// the file for the damage to take effect.
void Truncate(const BbsFixture& bbs, const std::string& file, size_t size) {
    WriteFile(bbs / file, ReadFile(bbs / file).substr(0, size));
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, VardoFailure,
    testing::Values(
        FailureCase{"NoConfig", {}, [](auto& b) { Remove(b, "VARDO.CFG"); }, 255, "", {}},
        FailureCase{"HelpWithConfig", {"-?"}, [](auto&) {}, 249, "", {}},
        FailureCase{"HelpWithoutConfig", {"/?"}, [](auto& b) { Remove(b, "VARDO.CFG"); }, 249, "", {}},
        FailureCase{"MissingToday", {}, [](auto& b) { Remove(b, "ezy/TODAY.BBS"); }, 2, "ezy\\TODAY.BBS", {}},
        FailureCase{"MissingYesterdayInQuickMode", {"-q"}, [](auto& b) { Remove(b, "ezy/YESTER.BBS"); }, 2, "YESTER.BBS", {}},
        FailureCase{"MissingEzycomDirectory", {}, [](auto& b) { fs::remove_all(b / "ezy"); }, 3, "ezy\\SYSINFO.BBS", {}},
        FailureCase{"MissingUserbaseDirectory", {}, [](auto& b) { fs::remove_all(b / "users"); }, 3, "USERS.BBS", {}},
        FailureCase{"MissingUsersExt", {}, [](auto& b) { Remove(b, "users/USERSEXT.BBS"); }, 2, "USERSEXT.BBS", {}},
        FailureCase{"MissingSysInfo", {}, [](auto& b) { Remove(b, "ezy/SYSINFO.BBS"); }, 2, "SYSINFO.BBS", {}},
        FailureCase{"UnreadableToday", {}, [](auto& b) { fs::permissions(b / "ezy/TODAY.BBS", fs::perms::none); },
                    5, "TODAY.BBS", {}, true},
        FailureCase{"TodayIsADirectory", {}, [](auto& b) { Remove(b, "ezy/TODAY.BBS"); fs::create_directory(b / "ezy/TODAY.BBS"); },
                    5, "TODAY.BBS", {}},
        FailureCase{"TornLogRecord", {}, [](auto& b) { Append(b, "ezy/TODAY.BBS", std::string(50, 'x')); }, 100, "TODAY.BBS", {}},
        FailureCase{"UsersExtShorter", {}, [](auto& b) { Truncate(b, "users/USERSEXT.BBS", 2 * 192); }, 100, "USERSEXT.BBS", {}},
        FailureCase{"TornUsersRecord", {}, [](auto& b) { Append(b, "users/USERS.BBS", "x"); }, 100, "USERS.BBS", {}},
        FailureCase{"ShortSysInfo", {}, [](auto& b) { Truncate(b, "ezy/SYSINFO.BBS", 167); }, 100, "SYSINFO.BBS", {}},
        FailureCase{"ShortConfig", {}, [](auto& b) { Truncate(b, "VARDO.CFG", 317); }, 100, "VARDO.CFG", {}},
        FailureCase{"MissingAnsiDirectory", {},
                    [](auto& b) {
                        // ANS goes elsewhere than ASC: ASC is written, then the run stops.
                        std::string cfg = ReadFile(b / "VARDO.CFG");
                        cfg[122] = 4;
                        cfg.replace(123, 4, "gone");
                        WriteFile(b / "VARDO.CFG", cfg);
                    },
                    3, "gone\\LASTCALL.ANS", {"LASTCALL.ASC"}},
        FailureCase{"BulletinIsADirectory", {},
                    [](auto& b) { Remove(b, "txt/LASTCALL.AVT"); fs::create_directory(b / "txt/LASTCALL.AVT"); },
                    5, "LASTCALL.AVT", {"LASTCALL.ASC", "LASTCALL.ANS"}},
        FailureCase{"ReadOnlyBulletin", {}, [](auto& b) { fs::permissions(b / "txt/LASTCALL.ANS", fs::perms::owner_read); },
                    5, "LASTCALL.ANS", {"LASTCALL.ASC"}, true},
        // Room besides the standard streams for the run's lock, the
        // bulletins' directory (held from the start for the writing),
        // USERS.BBS and the directory that holds it: USERSEXT.BBS finds
        // none.
        FailureCase{"NoFreeFileHandle", {}, [](auto&) {}, 4, "USERSEXT.BBS", {}, false, 7},
        // One handle besides the standard streams, which the run's lock
        // takes: VARDO.CFG, there all along, is reported as what stops it,
        // never as missing.
        FailureCase{"NoFreeFileHandleForTheConfiguration", {}, [](auto&) {}, 4, "Cannot open VARDO.CFG: Too many open files", {},
                    false, 4}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

TEST(VardoMessages, MissingConfigurationIsReportedInOwnWords) {
    BbsFixture bbs(FixtureText("three"));
    fs::remove(bbs / "VARDO.CFG");
    RunResult run = bbs.RunVardo();
    EXPECT_EQ(run.exitCode, 255);
    // An error, so on standard error, with a line naming where it was looked for.
    EXPECT_EQ(run.err.rfind("CONFIG file not found!! Use VDCONFIG to create.\nNo VARDO.CFG in ", 0), 0u) << run.err;
    // The message must not appear on standard output too, where it would mix with the ordinary
    // progress lines.
    EXPECT_EQ(run.out.find("CONFIG file not found"), std::string::npos) << run.out;
}

// Something there that is no file is reported as what it is, with its
// DOS error code and the file's name, as vdconfig and vdconv report it:
// not as a missing configuration.
TEST(VardoMessages, AConfigurationThatIsNoFileIsNamedAsWhatItIs) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"directory", [](const fs::path& cfg) { fs::create_directory(cfg); }, std::strerror(EISDIR)},
        {"named pipe", [](const fs::path& cfg) { ASSERT_EQ(mkfifo(cfg.c_str(), 0600), 0); },
         "it is a named pipe, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BbsFixture bbs(FixtureText("three"));
        fs::remove(bbs / "VARDO.CFG");
        c.make(bbs / "VARDO.CFG");
        RunResult run = bbs.RunVardo();
        EXPECT_EQ(run.exitCode, 5);
        EXPECT_EQ(run.err, "Runtime error 005 at 0000:0010.\nCannot open VARDO.CFG: " + c.reason + "\n");
    }
}

TEST(VardoMessages, HelpTextFollowsTheBanner) {
    BbsFixture bbs(FixtureText("three"));
    // The question mark counts without a dash or slash when it comes first, and the -a after it
    // does not turn this into a normal run.
    RunResult run = bbs.RunVardo({"?", "-a"});
    EXPECT_EQ(run.exitCode, 249);
    EXPECT_NE(run.out.find("\n\nCommand line parameters:\n\n-A  Use aliases instead of real names\n"
                           "-Q  Use quick mode, do not read user base\n    (Do not write extended statistics)\n"),
              std::string::npos)
        << run.out;
}

TEST(VardoMessages, ARunRedirectedWritesPlainLinesInOrder) {
    BbsFixture bbs(FixtureText("three"));
    // Here -? follows other parameters and the run still ends with 0, so it does not ask for help
    // in that place. The list also mixes letter cases, dash and slash, and a longer word beginning
    // with a.
    RunResult run = bbs.RunVardo({"-a", "-Q", "-?", "/A", "-alias"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "control codes in redirected output";
    const std::string square = "\xE2\x96\xA0";
    // The three trailing blanks bring the 13 characters of "Using aliases" up to the 16 of "Using
    // real names".
    size_t aliases = run.out.find(square + " Using aliases   \n");
    size_t quick = run.out.find(square + " Quick mode - Not reading user base\n");
    size_t yesterday = run.out.find(square + " Reading yesterday's callers\n");
    size_t done = run.out.find(square + " Processing successful - Vardo finished\n");
    EXPECT_LT(aliases, quick);
    EXPECT_LT(quick, yesterday);
    EXPECT_LT(yesterday, done);
    // A missing text gives npos, the largest size_t. If one of the first three is missing, a
    // comparison above fails, but a missing last line would satisfy them all, hence this separate
    // check.
    EXPECT_NE(done, std::string::npos) << run.out;
}

TEST(VardoDiskFull, PreviousBulletinStaysWholeAndNoTemporaryIsLeft) {
    BbsFixture bbs(FixtureText("three"));
    // A complete run first, so that there is a real bulletin to lose.
    ASSERT_EQ(bbs.RunVardo().exitCode, 0);
    std::string previous = ReadFile(bbs / "txt/LASTCALL.ASC");
    // A fourth call makes the new bulletin differ; 600 bytes do not hold it.
    WriteFile(bbs / "ezy/TODAY.BBS", ReadFile(bbs / "ezy/TODAY.BBS") + ReadFile(bbs / "ezy/TODAY.BBS").substr(0, 106));
    RunOptions options;
    // The limit applies to the size of a single file and stands in for a full disk: the write
    // fails part way with code 101.
    options.fileSizeLimit = 600;
    RunResult run = bbs.RunVardo({}, options);
    EXPECT_EQ(run.exitCode, 101) << run.err;
    EXPECT_NE(run.err.find("LASTCALL.ASC"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(bbs / "txt/LASTCALL.ASC"), previous);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(bbs / "txt")) left.push_back(entry.path().filename().string());
    // The first run left three bulletins in the directory, so a fourth entry can only be a
    // leftover of the failed one.
    EXPECT_EQ(left.size(), 3u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace vd::test
