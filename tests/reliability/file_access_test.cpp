// Rights, handles and file types that let a program down: a read-only
// file system (exit 5), no free file handle (exit 4), a directory or a
// named pipe where a file should be. Each time the documented exit code, the
// runtime error line and the line naming the file, and every file as it
// was. (Unreadable and read-only files, missing files and directories, and
// vardo without a free handle are in tests/generator and tests/converter.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "common/config_record.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

std::string DefaultsRecord() {
    auto bytes = ConfigRecord::Defaults().Encode();
    return std::string(bytes.begin(), bytes.end());
}

const std::string kOldText =
    "C:\\EZY\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\USERBASE\r\n10\r\n"
    "15\r\n15\r\n1\r\n11\r\n1\r\n15\r\n15\r\n9\r\n7\r\n8\r\n15\r\n1\r\n";

// The exit code, the two lines of a runtime error (when the code is one),
// and the file they name.
void ExpectFailure(const std::string& output, int exitCode, int expected, const std::string& named) {
    EXPECT_EQ(exitCode, expected) << output;
    if (expected < 200) {
        char line[64];
        std::snprintf(line, sizeof line, "Runtime error %03d at ", expected);
        EXPECT_NE(output.find(line), std::string::npos) << output;
    }
    EXPECT_NE(output.find(named), std::string::npos) << output;
}

struct Case {
    std::string name;
    // Arranges the damage in the directory; the run's options may be set.
    std::function<void(const fs::path& root, RunOptions& options, std::unique_ptr<SmallFileSystem>& disk)> arrange;
    int exitCode;
    std::string named;  // in the output: the file the error is about, or the message
    bool needsMount = false;
    bool limitsHandles = false;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

bool Skip(const Case& c, std::string& why) {
    if (c.needsMount && !SmallFileSystem::Available()) why = "needs a tmpfs (mount as root)";
#ifdef VD_SANITIZED
    if (c.limitsHandles) why = "the sanitizer runtime needs file handles of its own";
#endif
    return !why.empty();
}

// The run changed nothing at all, and left no temporary anywhere.
void ExpectUnchanged(const std::map<std::string, std::string>& before, const fs::path& root) {
    EXPECT_EQ(Snapshot(root), before);
}

// Arranges the case in a fresh directory, runs the program there, and checks
// that it stopped as the case says and changed nothing.
void ExpectStopsAndChangesNothing(const Case& c, const std::function<RunResult(const RunOptions&)>& runProgram,
                                  bool reportsOnStandardOutput) {
    TempDir dir;
    const fs::path root = dir / "work";
    fs::create_directory(root);
    RunOptions options;
    options.cwd = root;
    std::unique_ptr<SmallFileSystem> disk;
    c.arrange(root, options, disk);
    const auto before = Snapshot(root);
    RunResult run = runProgram(options);
    ExpectFailure(reportsOnStandardOutput ? run.out : run.err, run.exitCode, c.exitCode, c.named);
    ExpectUnchanged(before, root);
}

class VardoAccess : public testing::TestWithParam<Case> {};

TEST_P(VardoAccess, StopsAndChangesNothing) {
    const Case& c = GetParam();
    if (std::string why; Skip(c, why)) GTEST_SKIP() << why;
    BbsFixture bbs(FixtureText("three"));
    RunOptions options;
    std::unique_ptr<SmallFileSystem> disk;
    c.arrange(bbs.root(), options, disk);
    const auto before = Snapshot(bbs.root());
    RunResult run = bbs.RunVardo({}, options);
    ExpectFailure(run.out + run.err, run.exitCode, c.exitCode, c.named);
    EXPECT_EQ(run.out.find("Processing successful"), std::string::npos);
    ExpectUnchanged(before, bbs.root());
}

void OldBulletins(const fs::path& txt) {
    for (const char* kind : {"ASC", "ANS", "AVT"}) WriteFile(txt / (std::string("LASTCALL.") + kind), "old bulletin");
}

INSTANTIATE_TEST_SUITE_P(
    Files, VardoAccess,
    testing::Values(
        Case{"BulletinsOnAReadOnlyFileSystem",
             [](const fs::path& root, RunOptions&, auto& disk) {
                 disk = std::make_unique<SmallFileSystem>(root / "txt", 64 * 1024);
                 OldBulletins(root / "txt");
                 disk->MakeReadOnly();
             },
             5, "txt\\LASTCALL.ASC", true},
        // A VARDO.CFG that is there but no file is reported as what it is,
        // as vdconfig and vdconv report it: not taken for a missing one.
        Case{"ConfigurationIsADirectory",
             [](const fs::path& root, RunOptions&, auto&) {
                 fs::remove(root / "VARDO.CFG");
                 fs::create_directory(root / "VARDO.CFG");
             },
             5, "Cannot open VARDO.CFG: Is a directory"},
        // A named pipe is no configuration: never waited on or read.
        Case{"ConfigurationIsANamedPipe",
             [](const fs::path& root, RunOptions&, auto&) {
                 fs::remove(root / "VARDO.CFG");
                 ASSERT_EQ(mkfifo((root / "VARDO.CFG").c_str(), 0666), 0);
             },
             5, "VARDO.CFG: it is a named pipe, not a file"}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

class VdconvAccess : public testing::TestWithParam<Case> {};

TEST_P(VdconvAccess, StopsAndChangesNothing) {
    const Case& c = GetParam();
    if (std::string why; Skip(c, why)) GTEST_SKIP() << why;
    ExpectStopsAndChangesNothing(c, [](const RunOptions& options) { return test::Run("vdconv", options); }, false);
}

INSTANTIATE_TEST_SUITE_P(
    Files, VdconvAccess,
    testing::Values(
        // VARDO.CFG is open beside the run's lock on its directory: no
        // handle is left for the new file. (With fewer, the old file
        // cannot be opened, or the program's libraries not even loaded.)
        Case{"NoFreeHandleForTheNewFile",
             [](const fs::path& root, RunOptions& options, auto&) {
                 WriteFile(root / "VARDO.CFG", kOldText);
                 options.openFilesLimit = 5;
             },
             4, "VARDO$$$.CFG", false, true},
        Case{"ReadOnlyFileSystem",
             [](const fs::path& root, RunOptions&, auto& disk) {
                 disk = std::make_unique<SmallFileSystem>(root, 64 * 1024);
                 WriteFile(root / "VARDO.CFG", kOldText);
                 disk->MakeReadOnly();
             },
             5, "VARDO$$$.CFG", true},
        // Opening a named pipe for writing would wait for a reader forever.
        Case{"TemporaryIsANamedPipe",
             [](const fs::path& root, RunOptions&, auto&) {
                 WriteFile(root / "VARDO.CFG", kOldText);
                 ASSERT_EQ(mkfifo((root / "VARDO$$$.CFG").c_str(), 0666), 0);
             },
             5, "VARDO$$$.CFG"}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

class VdconfigAccess : public testing::TestWithParam<Case> {};

TEST_P(VdconfigAccess, StopsAndChangesNothing) {
    const Case& c = GetParam();
    if (std::string why; Skip(c, why)) GTEST_SKIP() << why;
    // An edit and F10, for the runs that get as far as the form.
    ExpectStopsAndChangesNothing(c, [](const RunOptions& options) { return RunEditor(options, "X" + keys::kF10); },
                                 true);
}

INSTANTIATE_TEST_SUITE_P(
    Files, VdconfigAccess,
    testing::Values(
        Case{"ReadOnlyFileSystem",
             [](const fs::path& root, RunOptions&, auto& disk) {
                 disk = std::make_unique<SmallFileSystem>(root, 64 * 1024);
                 WriteFile(root / "VARDO.CFG", DefaultsRecord());
                 disk->MakeReadOnly();
             },
             5, "VARDO.CFG", true},
        Case{"ConfigurationIsADirectory",
             [](const fs::path& root, RunOptions&, auto&) { fs::create_directory(root / "VARDO.CFG"); },
             5, "VARDO.CFG"},
        // Refused at once, before any "Creating New": a pipe is never
        // waited on, read or replaced.
        Case{"ConfigurationIsANamedPipe",
             [](const fs::path& root, RunOptions&, auto&) {
                 ASSERT_EQ(mkfifo((root / "VARDO.CFG").c_str(), 0666), 0);
             },
             5, "VARDO.CFG: it is a named pipe, not a file"}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

// However few handles vdconfig gets, it either works or stops with exit
// code 4 naming the file, and VARDO.CFG is the old or the new record. A
// save from the form that runs out of handles keeps the form with the
// reason, and Esc (typed after F10) then leaves it unsaved.
TEST(VdconfigHandles, EveryLimitEndsWithTheFileWholeAndOnceWithCode4) {
#ifdef VD_SANITIZED
    GTEST_SKIP() << "the sanitizer runtime needs file handles of its own";
#endif
    const std::string old = DefaultsRecord();
    std::string edited = old;  // "C:\EZY" with an X typed at its end
    edited[0] = 7;
    edited[7] = 'X';
    int outOfHandles = 0;
    for (long limit = 4; limit <= 12; ++limit) {
        SCOPED_TRACE("open files limit " + std::to_string(limit));
        TempDir dir;
        WriteFile(dir / "VARDO.CFG", old);
        RunOptions options;
        options.cwd = dir.path();
        options.openFilesLimit = limit;
        RunResult run = RunEditor(options, "X" + keys::kF10 + "\x1b");
        const std::string now = ReadFile(dir / "VARDO.CFG");
        EXPECT_TRUE(now == old || now == edited) << run.out;
        EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{}) << run.out;
        if (run.exitCode == 4) {
            ++outOfHandles;
            EXPECT_NE(run.out.find("Runtime error 004 at "), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("VARDO.CFG"), std::string::npos) << run.out;
            EXPECT_EQ(now, old);
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.out;
            if (now == old) {
                EXPECT_NE(run.out.find("Not saved: Too many open files"), std::string::npos) << run.out;
            }
        }
    }
    EXPECT_GT(outOfHandles, 0);
}

}  // namespace
}  // namespace vd::test
