// A root run judges and uses the same files, stays root only where root
// alone can write, and no other account can stall it. Each test is an
// attack by the BBS's account (made for the test program) or by a third
// account (nobody) on root's runs: who may take the run lock, whose
// configuration root follows, what a swap between the decision and the
// open does, and the waits and reads that another account could make
// endless. The slow ends of each (a minute's wait, a read through a
// terabyte) are bounds the sound runs stay far below: a test stops a run
// that passes them and fails.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "common/bbs_records.h"
#include "common/config_record.h"
#include "tests/reliability/accounts_board.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// No sound run of these small boards comes near a read of this many
// bytes, or a run of this long.
constexpr long long kReadBound = 64 << 20;
constexpr auto kTimeBound = seconds(20);

std::string Golden(const std::string& file) { return ReadFile(SourcePath("tests/generator/expected/three_full/" + file)); }

// A process of nobody's that opens each path it may (read-only) and locks
// it for as long as it lives: a third account that merely reads the board.
class NobodysLocks {
public:
    explicit NobodysLocks(const std::vector<fs::path>& paths) {
        int ready[2];
        if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
        child_ = std::make_unique<Child>([&] {
            close(ready[0]);
            if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(125);
            int locked = 0;
            for (const fs::path& path : paths) {
                const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ++locked;
            }
            const char count = static_cast<char>(locked);
            if (write(ready[1], &count, 1) != 1) _exit(1);
            for (;;) pause();
        });
        close(ready[1]);
        char count = 0;
        if (read(ready[0], &count, 1) != 1) throw std::runtime_error("the locker did not start");
        close(ready[0]);
        locked_ = count;
    }
    int locked() const { return locked_; }

private:
    std::unique_ptr<Child> child_;
    int locked_ = 0;
};

// Anyone who may read a board held its run lock: every root run waited a
// minute and gave up (exit 75), on the account's board and on a board of
// root's alike. Now the lock is a file only the run's own user may open:
// nobody, locking all it can open of the board, holds no run up.
TEST_F(AccountsBoard, NoOneWhoMayReadABoardHoldsItsRunsUp) {
    for (const bool roots : {false, true}) {
        SCOPED_TRACE(roots ? "a board of root's" : "the account's board");
        auto bbs = roots ? RootsBoard() : Board();
        ASSERT_EQ(test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"})).exitCode, 0);  // the lock file is there
        const NobodysLocks locks({bbs->root(), *bbs / "VARDO.CFG", *bbs / kRunLockFile});
        EXPECT_EQ(locks.locked(), 2) << "nobody locks the directory and VARDO.CFG, and cannot open the lock file";
        const WatchedRun run = RunWatched("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"}), kReadBound, kTimeBound);
        EXPECT_FALSE(run.ranTooLong) << "the run waited for nobody's lock";
        EXPECT_EQ(run.exitCode, 0);
    }
}

// A VARDO.CFG with a second link is saved in place, which waited a minute
// for a lock on the file itself (anyone who may read it could hold one)
// and then stopped with exit 5, the sysop's edit lost. The run's own lock
// covers the write now: it saves at once.
TEST_F(AccountsBoard, AnInPlaceSaveWaitsForNoReadersLock) {
    auto bbs = Board();
    // The account's link, in its own directory that no one else may write:
    // the file is written in place through both names.
    ASSERT_EQ(chmod(bbs->root().c_str(), 0755), 0);
    ASSERT_TRUE(AsAccount(account(), [&] { return link((*bbs / "VARDO.CFG").c_str(), (*bbs / "VARDO.BAK").c_str()) == 0; }));
    const NobodysLocks locks({*bbs / "VARDO.CFG"});
    ASSERT_EQ(locks.locked(), 1);
    PtySession editor("vdconfig", AsRoot(*bbs, Rights::Default));
    ASSERT_TRUE(editor.WaitFor("CONFIGURATION PROGRAM", seconds(10))) << editor.output();
    editor.Type("X" + keys::kF10);
    EXPECT_EQ(editor.WaitExit(seconds(10)), 0) << editor.output();
    const std::string saved = ReadFile(*bbs / "VARDO.CFG");
    EXPECT_EQ(saved.substr(0, 5), "\x04" "ezyX");
    EXPECT_EQ(ReadFile(*bbs / "VARDO.BAK"), saved);
    EXPECT_EQ(StatOf(*bbs / "VARDO.CFG").st_nlink, 2u);
}

// The run's lock file: made only by a run that goes on to work with the
// board, mode 0600 and of the user the run works as, and left in place;
// one that another user put there is never used.
TEST_F(AccountsBoard, TheLockFileIsTheRunsOwnAndAnotherUsersIsRefused) {
    // Nothing made by a run that works with no board.
    auto bbs = Board();
    struct Quiet {
        const char* program;
        std::vector<std::string> args;
    };
    for (const Quiet& q : {Quiet{"vardo", {"--help"}}, Quiet{"vardo", {"--version"}}, Quiet{"vardo", {"--bogus"}},
                           Quiet{"vardo", {"-?"}}, Quiet{"vdconv", {"--help"}}, Quiet{"vdconfig", {"--version"}},
                           Quiet{"vdconv", {"file"}}}) {
        SCOPED_TRACE(std::string(q.program) + " " + q.args.front());
        (void)test::Run(q.program, AsRoot(*bbs, Rights::Default, q.args));
        EXPECT_FALSE(fs::exists(*bbs / kRunLockFile));
    }
    fs::remove(*bbs / "VARDO.CFG");
    EXPECT_EQ(test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"})).exitCode, 255);
    EXPECT_EQ(test::Run("vdconv", AsRoot(*bbs, Rights::Default)).exitCode, 2);
    EXPECT_FALSE(fs::exists(*bbs / kRunLockFile)) << "made by a run that found no VARDO.CFG";

    // Made by a run that works: the account's on its board, root's on root's.
    for (const bool roots : {false, true}) {
        SCOPED_TRACE(roots ? "a board of root's" : "the account's board");
        auto board = roots ? RootsBoard() : Board();
        ASSERT_EQ(test::Run("vardo", AsRoot(*board, Rights::Default, {"--quiet"})).exitCode, 0);
        const struct stat made = StatOf(*board / kRunLockFile);
        EXPECT_TRUE(S_ISREG(made.st_mode));
        EXPECT_EQ(made.st_mode & 07777, 0600u);
        EXPECT_EQ(made.st_uid, roots ? 0u : account().uid);
        ASSERT_EQ(test::Run("vardo", AsRoot(*board, Rights::Default, {"--quiet"})).exitCode, 0);
        EXPECT_EQ(StatOf(*board / kRunLockFile).st_ino, made.st_ino) << "the lock file stays";
    }

    // A board of root's in a sticky directory that anyone may write (as
    // /tmp is): nobody's file, or nobody's link to root's secret, at the
    // lock file's name is refused, naming it and its owner.
    const fs::path secret = RootsSecret();
    const std::string secretBefore = ReadFile(secret);
    for (const bool asLink : {false, true}) {
        SCOPED_TRACE(asLink ? "nobody's link" : "nobody's file");
        auto roots = RootsBoard();
        ASSERT_EQ(chmod(roots->root().c_str(), 01777), 0);
        const fs::path planted = *roots / kRunLockFile;
        ASSERT_TRUE(AsNobody([&] {
            if (asLink) return symlink(secret.c_str(), planted.c_str()) == 0;
            const int fd = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            return fd >= 0 && close(fd) == 0;
        }));
        RunResult run = test::Run("vardo", AsRoot(*roots, Rights::Default, {"--quiet"}));
        EXPECT_EQ(run.exitCode, 5) << Output(run);
        EXPECT_NE(run.err.find(kRunLockFile + ", the run's lock file, "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nobody"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(*roots / "txt/LASTCALL.ASC"));
        EXPECT_EQ(ReadFile(secret), secretBefore);
    }
}

// A save that cannot go ahead because another run holds the lock keeps the
// form with the reason; once the other run is done, F10 saves.
TEST_F(AccountsBoard, VdconfigKeepsTheFormWhileAnotherRunHoldsTheLock) {
    auto bbs = RootsBoard();
    RunOptions options = AsRoot(*bbs, Rights::Default);
    PtySession editor("vdconfig", options);
    ASSERT_TRUE(editor.WaitFor("CONFIGURATION PROGRAM", seconds(10))) << editor.output();
    // Another run of root's on the same board.
    const int other = open((*bbs / kRunLockFile).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    editor.Type("X" + keys::kF10);
    EXPECT_TRUE(editor.WaitFor("Not saved: VARDO.CFG is in use by another run", seconds(20))) << editor.output();
    const std::string before = ReadFile(*bbs / "VARDO.CFG");
    close(other);
    editor.Type(keys::kF10);
    EXPECT_EQ(editor.WaitExit(seconds(10)), 0) << editor.output();
    EXPECT_NE(ReadFile(*bbs / "VARDO.CFG"), before);
    EXPECT_EQ(ReadFile(*bbs / "VARDO.CFG").substr(0, 5), "\x04" "ezyX");
}

// A VARDO.CFG that the account's group may write, put in the place of
// root's while the form is open: root does not save into it, and the form
// stays with the reason, so the edit is not lost either.
TEST_F(AccountsBoard, VdconfigKeepsTheFormWhenRootMayNotSave) {
    auto bbs = RootsBoard();
    PtySession editor("vdconfig", AsRoot(*bbs, Rights::Default));
    ASSERT_TRUE(editor.WaitFor("CONFIGURATION PROGRAM", seconds(10))) << editor.output();
    const std::string shared = ReadFile(*bbs / "VARDO.CFG");
    WriteFile(*bbs / "VARDO.NEW", shared);
    ASSERT_EQ(chown((*bbs / "VARDO.NEW").c_str(), 0, account().gid), 0);
    ASSERT_EQ(chmod((*bbs / "VARDO.NEW").c_str(), 0664), 0);
    fs::rename(*bbs / "VARDO.NEW", *bbs / "VARDO.CFG");
    editor.Type("X" + keys::kF10);
    EXPECT_TRUE(editor.WaitFor("Not saved: ", seconds(10))) << editor.output();
    EXPECT_TRUE(editor.WaitFor("may be written by group " + account().name, seconds(5))) << editor.output();
    editor.Type("\x1b");
    EXPECT_EQ(editor.WaitExit(seconds(10)), 0) << editor.output();
    EXPECT_EQ(ReadFile(*bbs / "VARDO.CFG"), shared);
}

// A configuration of root's that the account may nevertheless write (its
// group, an access control list entry, a directory of root's shared with
// its group): the account points the bulletins at a directory only root
// may enter, and root followed. Now the run stops before it reads the
// configuration, with one line that names what the account may write, who
// it is, and the two ways out; --user root does not override it.
TEST_F(AccountsBoard, AConfigurationOthersMayWriteIsNeverFollowedWithRootsRights) {
    const fs::path roots = RootsPrivateDirectory("profile.d");
    struct Case {
        std::string name;
        std::function<void(const BbsFixture&)> share;
        bool replaces;            // the account replaces VARDO.CFG (it may write the directory, not the file)
        std::string whoMayWrite;  // in the refusal
    };
    const std::string group = "group " + account().name;
    const std::vector<Case> cases = {
        {"VARDO.CFG root:" + account().name + " 0664",
         [&](const BbsFixture& b) {
             ASSERT_EQ(chown((b / "VARDO.CFG").c_str(), 0, account().gid), 0);
             ASSERT_EQ(chmod((b / "VARDO.CFG").c_str(), 0664), 0);
         },
         false, "VARDO.CFG may be written by " + group + ", not by root alone"},
        {"VARDO.CFG root:root 0644 with the entry user:" + account().name + ":rw-",
         [&](const BbsFixture& b) {
             const std::string acl = AccessControlListFor(account().uid, 6);
             ASSERT_EQ(setxattr((b / "VARDO.CFG").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
                 << std::strerror(errno);
         },
         false, "VARDO.CFG may be written by user " + account().name + " (by an access control list entry)"},
        {"the directory root:" + account().name + " 2775",
         [&](const BbsFixture& b) {
             ASSERT_EQ(chown(b.root().c_str(), 0, account().gid), 0);
             ASSERT_EQ(chmod(b.root().c_str(), 02775), 0);
         },
         true, "(the directory that holds VARDO.CFG) may be written by " + group + ", not by root alone"},
    };
    for (const Case& c : cases) {
        for (Rights rights : {Rights::Default, Rights::KeepRoot}) {
            SCOPED_TRACE(c.name + ", " + RightsName(rights));
            auto bbs = RootsBoard();
            c.share(*bbs);
            // The account sends the plain bulletin to root's directory.
            std::string config = ReadFile(*bbs / "VARDO.CFG");
            config[ConfigRecord::kAsciiPathAt] = static_cast<char>(roots.string().size());
            config.replace(ConfigRecord::kAsciiPathAt + 1, roots.string().size(), roots.string());
            auto steer = [&] {
                return AsAccount(account(), [&] {
                    const fs::path at = c.replaces ? *bbs / "VARDO.NEW" : *bbs / "VARDO.CFG";
                    const int fd = open(at.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                    const bool written = fd >= 0 && write(fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
                    if (fd >= 0) close(fd);
                    return written && (!c.replaces || rename(at.c_str(), (*bbs / "VARDO.CFG").c_str()) == 0);
                });
            };
            // Root's own configuration in a shared directory is refused as it
            // stands; once the account put its own in its place, that is the
            // account's to steer, and read with the account's rights.
            if (!c.replaces) {
                ASSERT_TRUE(steer());
            }
            RunResult run = test::Run("vardo", AsRoot(*bbs, rights, {"--quiet"}));
            EXPECT_EQ(run.exitCode, 5) << Output(run);
            EXPECT_NE(run.err.find(c.whoMayWrite), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("run with --user NAME"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("or make it writable by root alone; nothing was done."), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_TRUE(fs::is_empty(roots)) << "root followed the account's configuration";
            EXPECT_FALSE(fs::exists(*bbs / "txt/LASTCALL.ASC"));
            if (!c.replaces) continue;
            ASSERT_TRUE(steer());
            run = test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"}));
            EXPECT_EQ(run.exitCode, 5) << Output(run);
            EXPECT_NE(run.err.find("Cannot create " + roots.string()), std::string::npos) << run.err;
            EXPECT_TRUE(fs::is_empty(roots)) << "root followed the account's configuration";
        }
    }
}

// The configuration of the account's that a swap puts in place, the way
// root's runs meet it, and the directory only root may enter that it
// names for the plain bulletin.
struct Steering {
    std::string config;
    fs::path roots;
};

Steering SteeringConfig(const BbsFixture& bbs, const fs::path& roots) {
    std::string config = ReadFile(bbs / "VARDO.CFG");
    auto put = [&](size_t at, const std::string& dir) {
        config[at] = static_cast<char>(dir.size());
        config.replace(at + 1, dir.size(), dir);
    };
    put(ConfigRecord::kEzycomPathAt, (bbs / "ezy").string());
    put(ConfigRecord::kUserbasePathAt, (bbs / "users").string());
    put(ConfigRecord::kAnsiPathAt, (bbs / "txt").string());
    put(ConfigRecord::kAvatarPathAt, (bbs / "txt").string());
    put(ConfigRecord::kAsciiPathAt, roots.string());
    return {config, roots};
}

// The same with every bulletin in dir: root's own configuration.
std::string ConfigWritingTo(const BbsFixture& bbs, const fs::path& dir) {
    std::string config = SteeringConfig(bbs, dir).config;
    for (size_t at : {ConfigRecord::kAnsiPathAt, ConfigRecord::kAvatarPathAt}) {
        config[at] = static_cast<char>(dir.string().size());
        config.replace(at + 1, dir.string().size(), dir.string());
    }
    return config;
}

// The decision and the open were two walks: in a directory of root's that
// its group may write, the account renamed its own VARDO.CFG over root's
// while root waited for the lock, and root read it with root's rights.
// Now a run decides on the place it reads from, and such a directory is
// no board of root's alone: the run stops at once.
TEST_F(AccountsBoard, ASwapWhileRootWaitsForTheLockChangesNothing) {
    const fs::path roots = RootsPrivateDirectory("profile.d");
    auto bbs = Board();
    auto shared = RootsBoard();
    WriteFile(*shared / "VARDO.CFG", ConfigWritingTo(*bbs, RootsDirectory("bulletins")));
    ASSERT_EQ(chown(shared->root().c_str(), 0, account().gid), 0);
    ASSERT_EQ(chmod(shared->root().c_str(), 02775), 0);
    // Another run holds the lock, as either kind of run lock takes it.
    const int directory = open(shared->root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int lockFile = open((*shared / kRunLockFile).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_TRUE(directory >= 0 && lockFile >= 0);
    ASSERT_EQ(flock(directory, LOCK_EX), 0);
    ASSERT_EQ(flock(lockFile, LOCK_EX), 0);
    Background root("vardo", AsRoot(*shared, Rights::Default, {"--quiet"}));
    std::this_thread::sleep_for(milliseconds(300));
    const std::string steering = SteeringConfig(*bbs, roots).config;
    ASSERT_TRUE(AsAccount(account(), [&] {
        const fs::path at = *shared / "VARDO.NEW";
        const int fd = open(at.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && write(fd, steering.data(), steering.size()) == static_cast<ssize_t>(steering.size());
        if (fd >= 0) close(fd);
        return written && rename(at.c_str(), (*shared / "VARDO.CFG").c_str()) == 0;
    }));
    close(directory);
    close(lockFile);
    EXPECT_EQ(root.Wait(), 5);
    EXPECT_TRUE(fs::is_empty(roots)) << "root read the account's configuration with root's rights";
}

// A swap again and again, without waiting for any lock: at least a hundred
// runs of root's, none of them steered into the directory only root may
// enter. Through a directory of the account's on the way to root's
// VARDO.CFG (no group write anywhere), the account trades root's directory
// and one of its own; in a sticky directory that anyone may write, where
// root's vardo.cfg is found regardless of case, the account's VARDO.CFG
// comes and goes.
TEST_F(AccountsBoard, ASwapLoopNeverSteersARun) {
    constexpr int kRuns = 100;
    const fs::path roots = RootsPrivateDirectory("profile.d");
    const fs::path bulletins = RootsDirectory("bulletins");
    auto bbs = Board();
    const Steering steering = SteeringConfig(*bbs, roots);
    struct Case {
        const char* name;
        // Sets up root's board in settings, and the loop the account runs.
        std::function<void(const fs::path& settings, std::function<void()>& loop)> arrange;
    };
    const std::vector<Case> cases = {
        {"through a directory of the account's",
         [&](const fs::path& settings, std::function<void()>& loop) {
             const fs::path accounts = RootsDirectory("accounts");
             ASSERT_EQ(chown(accounts.c_str(), account().uid, account().gid), 0);
             fs::create_directory(accounts / "cfg");
             WriteFile(accounts / "cfg/VARDO.CFG", ConfigWritingTo(*bbs, bulletins));
             fs::create_directory(accounts / "evil");
             WriteFile(accounts / "evil/VARDO.CFG", steering.config);
             GiveTo(accounts / "evil", account());
             fs::create_symlink(accounts / "cfg/VARDO.CFG", settings / "VARDO.CFG");
             const std::string cfg = (accounts / "cfg").string(), evil = (accounts / "evil").string();
             loop = [cfg, evil] {
                 for (;;) renameat2(AT_FDCWD, cfg.c_str(), AT_FDCWD, evil.c_str(), RENAME_EXCHANGE);
             };
         }},
        {"in a sticky directory, found regardless of case",
         [&](const fs::path& settings, std::function<void()>& loop) {
             WriteFile(settings / "vardo.cfg", ConfigWritingTo(*bbs, bulletins));
             ASSERT_EQ(chmod(settings.c_str(), 01777), 0);
             const std::string name = (settings / "VARDO.CFG").string(), config = steering.config;
             loop = [name, config] {
                 for (;;) {
                     const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                     if (fd >= 0) {
                         if (write(fd, config.data(), config.size()) < 0) _exit(1);
                         close(fd);
                     }
                     unlink(name.c_str());
                 }
             };
         }},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        const fs::path settings = RootsDirectory("settings" + std::to_string(k));
        std::function<void()> loop;
        ASSERT_NO_FATAL_FAILURE(cases[k].arrange(settings, loop));
        const Child swapper([&] {
            if (setgroups(0, nullptr) != 0 || setgid(account().gid) != 0 || setuid(account().uid) != 0) _exit(125);
            loop();
        });
        int written = 0, stopped = 0, steered = 0;
        for (int run = 0; run < kRuns; ++run) {
            RunOptions options;
            options.cwd = settings;
            options.args = {"--quiet"};
            RunResult result = test::Run("vardo", options);
            // Written (root's own configuration, read with root's rights),
            // or stopped: the account's, read with the account's rights, may
            // not write root's directories, or is gone again when opened, or
            // caught before the account wrote it whole.
            EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 5 || result.exitCode == 255 || result.exitCode == 100)
                << Output(result);
            (result.exitCode == 0 ? written : stopped)++;
            if (!fs::is_empty(roots)) {
                ++steered;
                for (const auto& entry : fs::directory_iterator(roots)) fs::remove(entry.path());
            }
        }
        EXPECT_EQ(steered, 0) << "runs that wrote into root's directory, of " << kRuns;
        RecordProperty(k == 0 ? "WrittenThroughTheAccountsDirectory" : "WrittenInTheStickyDirectory", std::to_string(written));
        RecordProperty(k == 0 ? "StoppedThroughTheAccountsDirectory" : "StoppedInTheStickyDirectory", std::to_string(stopped));
    }
}

// A log that always ends in half a record (its writer completes a record
// and begins the next, over and over) held a run for ever: the wait for a
// record caught half-written started anew with each record completed. Now
// all the waits of a log end within a second; then the log is as it is,
// damaged where it ends inside a record (exit 100).
TEST_F(AccountsBoard, ALogThatAlwaysEndsInHalfARecordHoldsNoRunForEver) {
    auto bbs = Board();
    const fs::path today = *bbs / "ezy/TODAY.BBS";
    WriteFile(today, CallRecords(0, 5));
    GiveTo(*bbs / "ezy", account());
    const Child writer([&] {
        if (setgroups(0, nullptr) != 0 || setgid(account().gid) != 0 || setuid(account().uid) != 0) _exit(125);
        const int fd = open(today.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) _exit(1);
        std::string half = CallRecord(5).substr(0, 53);
        if (write(fd, half.data(), half.size()) < 0) _exit(1);
        for (int i = 6;; ++i) {
            const std::string bytes = CallRecord(i - 1).substr(53) + CallRecord(i).substr(0, 53);
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(1);
            usleep(2000);
        }
    });
    std::this_thread::sleep_for(milliseconds(50));
    const WatchedRun run = RunWatched("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"}), kReadBound, kTimeBound);
    EXPECT_FALSE(run.ranTooLong) << "the run waited for the log for ever";
    EXPECT_EQ(run.exitCode, 100);
}

// A killed in-place write's copy (.vdnew-NAME) of any size was read whole
// into memory and written into its file: a planted copy of 512 MiB took as
// much memory, and one larger than the memory ended every later run. A copy
// larger than the largest file a program writes there is no copy of ours:
// it is renamed aside and named, never read, and the run goes on.
TEST_F(AccountsBoard, ACopyLargerThanAnyFileWrittenThereIsSetAsideUnread) {
    struct Case {
        const char* program;
        std::string copyOf;  // below the board
        off_t size;
    };
    for (const Case& c : {Case{"vardo", "txt/LASTCALL.ASC", off_t{512} << 20}, Case{"vardo", "VARDO.CFG", off_t{1} << 20},
                          Case{"vdconfig", "VARDO.CFG", 4096}}) {
        SCOPED_TRACE(std::string(c.program) + ", a copy of " + c.copyOf);
        auto bbs = Board();
        const fs::path file = *bbs / c.copyOf;
        const fs::path copy = file.parent_path() / (".vdnew-" + file.filename().string());
        if (!fs::exists(file)) WriteFile(file, "the bulletin of an earlier run\r\n");
        GiveTo(bbs->root(), account());
        const std::string before = ReadFile(file);
        ASSERT_TRUE(AsAccount(account(), [&] {
            const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            const bool made = fd >= 0 && pwrite(fd, "A", 1, c.size - 1) == 1;
            if (fd >= 0) close(fd);
            return made;
        }));
        const fs::path peak = *bbs / "peak";
        RunOptions options = AsRoot(*bbs, Rights::Default);
        if (c.program == std::string("vardo")) options.args = {peak.string(), ProgramPath("vardo").string(), "--quiet"};
        RunResult run = c.program == std::string("vardo") ? test::Run(VD_PEAK_MEMORY, options) : RunEditor(options, "\x1b");
        EXPECT_EQ(run.exitCode, 0) << Output(run);
        EXPECT_NE(Output(run).find(".vdnew-" + file.filename().string() + " holds " + std::to_string(c.size) + " bytes"),
                  std::string::npos)
            << Output(run);
        EXPECT_NE(Output(run).find("renamed to .vdaside-" + file.filename().string() + "-"), std::string::npos) << Output(run);
        EXPECT_FALSE(fs::exists(copy));
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().starts_with(".vdaside-" + file.filename().string() + "-")) {
                ++aside;
                EXPECT_EQ(fs::file_size(entry.path()), static_cast<uintmax_t>(c.size));
            }
        EXPECT_EQ(aside, 1);
        EXPECT_EQ(ReadFile(file), c.copyOf == "VARDO.CFG" ? before : Golden("LASTCALL.ASC"));
        if (c.program == std::string("vardo")) {
            EXPECT_LT(std::stol(ReadFile(peak)), 64 * 1024) << "KiB at the peak";
        }
    }
}

// Holes and sizes that cost a run what they say, not what they hold: a
// sparse user base of 256 GB is read where it has data, and vdconv reads
// no more of a text configuration than 18 lines can hold (a sparse one of
// 20 GB is refused, nothing written).
TEST_F(AccountsBoard, SparseFilesCostWhatTheirDataCosts) {
    auto bbs = Board();
    // 2,000,000,000 users: all but the last in a hole, the last with 7
    // messages of its own.
    constexpr int64_t kUsers = 2'000'000'000;
    const std::string users = *bbs / "users/USERS.BBS", ext = *bbs / "users/USERSEXT.BBS";
    for (const auto& [path, size] : {std::pair{users, UserRecord::kSize}, std::pair{ext, UserExtRecord::kSize}}) {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        if (ftruncate(fd, static_cast<off_t>(kUsers * static_cast<int64_t>(size))) != 0) {
            close(fd);
            GTEST_SKIP() << "the file system takes no file that large";
        }
        std::string last(size, '\0');
        if (path == ext) last[UserExtRecord::kMessagesAt] = 7;
        ASSERT_EQ(pwrite(fd, last.data(), last.size(), static_cast<off_t>((kUsers - 1) * static_cast<int64_t>(size))),
                  static_cast<ssize_t>(last.size()));
        close(fd);
    }
    const WatchedRun vardo = RunWatched("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"}), kReadBound, kTimeBound);
    EXPECT_FALSE(vardo.readTooMuch) << vardo.read << " bytes read";
    ASSERT_EQ(vardo.exitCode, 0);
    EXPECT_EQ(Statistic(ReadFile(*bbs / "txt/LASTCALL.ASC"), "Messages posted"), 7);

    // Five lines of a 0.31 configuration, then nothing but a hole to 20 GB.
    const fs::path config = *bbs / "VARDO.CFG";
    WriteFile(config, "C:\\EZY\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\USERBASE\r\n");
    ASSERT_EQ(truncate(config.c_str(), off_t{20'000'000'000}), 0);
    GiveTo(bbs->root(), account());
    const WatchedRun vdconv = RunWatched("vdconv", AsRoot(*bbs, Rights::Default), kReadBound, kTimeBound);
    EXPECT_FALSE(vdconv.readTooMuch) << vdconv.read << " bytes read";
    EXPECT_EQ(vdconv.exitCode, 65);
    RunResult again = test::Run("vdconv", AsRoot(*bbs, Rights::Default, {"--quiet"}));
    EXPECT_EQ(again.exitCode, 65) << Output(again);
    EXPECT_NE(again.err.find("VARDO.CFG holds 20000000000 bytes, more than a text configuration of release 0.31 can "
                             "(18 lines of at most 255 characters: 4627 bytes); nothing was converted or changed."),
              std::string::npos)
        << again.err;
    EXPECT_EQ(fs::file_size(config), 20'000'000'000u);
    EXPECT_FALSE(fs::exists(*bbs / "VARDO$$$.CFG"));
    EXPECT_FALSE(fs::exists(*bbs / "VARDOOLD.CFG"));
}

// An owner without an entry in the account list (a board unpacked with its
// numeric owners) ran with the group of its directory, which may be 0,
// root's group. It is taken with the group of its files where that is not
// 0; where every one of them is root's group the run stops and says why.
TEST_F(AccountsBoard, AnOwnerWithoutAnAccountIsNeverGivenRootsGroup) {
    constexpr uid_t kUnlisted = 4000321;
    BbsFixture orphan(FixtureText("three"));
    LetEveryoneIn(orphan.root());
    GiveTo(orphan.root(), Account{"", kUnlisted, 0});
    RunResult refused = orphan.RunVardo({"--quiet"});
    EXPECT_EQ(refused.exitCode, 5) << Output(refused);
    EXPECT_NE(refused.err.find("belongs to uid 4000321, which has no entry in the account list, and its files' group is "
                               "root's"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(orphan / "txt/LASTCALL.ASC"));

    // VARDO.CFG's group is one of its own: that one.
    ASSERT_EQ(chown((orphan / "VARDO.CFG").c_str(), kUnlisted, 4000322), 0);
    RunResult run = orphan.RunVardo({"--quiet"});
    EXPECT_EQ(run.exitCode, 0) << Output(run);
    EXPECT_EQ(StatOf(orphan / "txt/LASTCALL.ASC").st_uid, kUnlisted);
    EXPECT_EQ(StatOf(orphan / "txt/LASTCALL.ASC").st_gid, 4000322u);
}

// The README's cron line over the account's board with a page in a
// directory of root's failed after the bulletins, saying only who is who.
// The message now says what to do, and either way works as it says.
TEST_F(AccountsBoard, AnOutputOutsideTheBoardSaysWhatToDo) {
    auto bbs = Board();
    const fs::path www = RootsDirectory("www");
    const std::string page = (www / "bbs/lastcallers.html").string();
    fs::create_directory(www / "bbs");
    for (const char* option : {"--html", "--text", "--json"}) {
        SCOPED_TRACE(option);
        RunResult run = test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet", option, page}));
        EXPECT_EQ(run.exitCode, 5) << Output(run);
        EXPECT_NE(run.err.find("Permission denied: directory owned by root; running as " + account().name + "; make " +
                               (www / "bbs").string() + " writable by " + account().name +
                               ", or run with --user root where root alone can write the board"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(ReadFile(*bbs / "txt/LASTCALL.ASC"), Golden("LASTCALL.ASC"));
    }
    // The first way out: the directory is the account's.
    GiveTo(www / "bbs", account());
    EXPECT_EQ(test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet", "--html", page})).exitCode, 0);
    EXPECT_EQ(StatOf(page).st_uid, account().uid);
    // The second: a board of root's alone, run with --user root.
    auto roots = RootsBoard();
    fs::remove(page);
    ASSERT_EQ(chown((www / "bbs").c_str(), 0, 0), 0);
    EXPECT_EQ(test::Run("vardo", AsRoot(*roots, Rights::KeepRoot, {"--quiet", "--html", page})).exitCode, 0);
    EXPECT_EQ(StatOf(page).st_uid, 0u);
}

}  // namespace
}  // namespace vd::test
