// One run at a time for each VARDO.CFG: a second run waits for the first
// (up to 60 seconds, then exit 75 and a message), vdconfig holds the lock
// only while it loads and saves, and saves only into the file it loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "common/config_record.h"
#include "platform/file_system.h"
#include "platform/path_walk.h"
#include "platform/program_exit.h"
#include "platform/run_lock.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Another run's lock: held on the lock file beside VARDO.CFG, as each
// program takes it (made by this user, as a run of this user's makes it).
class HeldLock {
public:
    explicit HeldLock(const fs::path& dir)
        : fd_(open((dir / RunLockName("VARDO.CFG")).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(flock(fd_, LOCK_EX), 0);
    }
    ~HeldLock() { Release(); }
    void Release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Whether the process has ended, without reaping it.
bool Ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// The wait given up: the exit code of its own and a message on standard
// error. (The programs wait 60 seconds; the lock is given less here.)
TEST(RunLock, HeldTooLongEndsTheRunWithItsCodeAndAMessage) {
    TempDir dir;
    WriteFile(dir / "VARDO.CFG", "record");
    HeldLock other(dir.path());
    PosixFileSystem posix;
    RunLock lock(Place::Find(posix, DosPath{"VARDO.CFG", dir / "VARDO.CFG"}, FileOp::Open), milliseconds(300));
    try {
        lock.Acquire();
        ADD_FAILURE() << "the lock was taken while another run held it";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, kExitBusy);
        EXPECT_EQ(exit.code, 75);
        EXPECT_TRUE(exit.toStandardError);
        EXPECT_NE(exit.text.find("VARDO.CFG is in use by another run of vardo, vdconfig or vdconv"), std::string::npos)
            << exit.text;
        EXPECT_NE(exit.text.find("nothing was done"), std::string::npos) << exit.text;
    }
    EXPECT_FALSE(lock.Held());
    other.Release();
    lock.Acquire();
    EXPECT_TRUE(lock.Held());
}

// A second vardo waits while the first holds the lock, and runs as soon as
// it is let go; the bulletins are those of one whole run.
TEST(RunLock, ASecondRunWaitsForTheFirstAndThenRuns) {
    BbsFixture bbs(FixtureText("three"));
    RunOptions options;
    options.cwd = bbs.root();
    options.args = {"--quiet"};
    HeldLock first(bbs.root());
    Background second("vardo", options);
    std::this_thread::sleep_for(milliseconds(500));
    // Whatever the machine's speed, it cannot have ended: it waits.
    EXPECT_FALSE(Ended(second.pid()));
    EXPECT_FALSE(fs::exists(bbs / "txt/LASTCALL.ASC"));
    first.Release();
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(ReadFile(bbs / "txt/LASTCALL.ASC"), ReadFile(SourcePath("tests/generator/expected/three_full/LASTCALL.ASC")));
}

// vdconfig lets the lock go while its form is open: vardo runs meanwhile.
// Then it saves only into the file it loaded: one put in its place
// meanwhile is left alone, and nothing is saved.
TEST(RunLock, VdconfigHoldsNoRunUpAndSavesOnlyIntoTheFileItLoaded) {
    BbsFixture bbs(FixtureText("three"));
    RunOptions options;
    options.cwd = bbs.root();
    PtySession editor("vdconfig", options);
    ASSERT_TRUE(editor.WaitFor("CONFIGURATION PROGRAM", std::chrono::seconds(10))) << editor.output();
    RunOptions vardo = options;
    vardo.args = {"--quiet"};
    EXPECT_EQ(test::Run("vardo", vardo).exitCode, 0);

    std::string replacement = ReadFile(bbs / "VARDO.CFG");
    replacement[ConfigRecord::kMaxCallersAt] = 42;
    WriteFile(bbs / "VARDO.NEW", replacement);
    fs::rename(bbs / "VARDO.NEW", bbs / "VARDO.CFG");
    // Refused, on the form, which stays with the sysop's edit; Esc leaves.
    editor.Type("X" + keys::kF10);
    EXPECT_TRUE(editor.WaitFor("Not saved: it is no longer the file that was loaded", std::chrono::seconds(10)))
        << editor.output();
    editor.Type("\x1b");
    EXPECT_EQ(editor.WaitExit(std::chrono::seconds(20)), 0) << editor.output();
    EXPECT_NE(editor.output().find("Escape pressed - Aborting."), std::string::npos) << editor.output();
    EXPECT_EQ(ReadFile(bbs / "VARDO.CFG"), replacement);
    EXPECT_EQ(Temporaries(bbs.root()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vd::test
