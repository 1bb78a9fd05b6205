// Root runs the programs (cron, a sysop's shell) over a board whose files
// belong to the BBS's own account, and that account attacks: each case is
// an attack that handed the account root's power, and now does not. The
// account is made for the test (useradd) and removed afterwards. By
// default a root run takes the account's rights; "--user root" keeps
// root's only where root alone may change the configuration, so over the
// account's board it stops the run, and on a board of root's whose
// bulletin directory the account keeps the file layer's rules alone must
// hold.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "common/config_record.h"
#include "tests/reliability/accounts_board.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// --user root over the account's board: refused before anything is read.
void ExpectRootsRightsRefused(const RunResult& result, const std::string& account) {
    EXPECT_EQ(result.exitCode, 5) << Output(result);
    EXPECT_NE(Output(result).find("may be written by " + account + ", its owner, not by root alone"), std::string::npos)
        << Output(result);
    EXPECT_NE(Output(result).find("nothing was done."), std::string::npos) << Output(result);
}

// Finding 1: a directory on the way. The account swaps its bulletin
// directory for a link to a directory of root's, again and again, while
// root runs vardo; and its VARDO.CFG can simply name root's directory.
// Nothing is ever written there.
TEST_F(AccountsBoard, NoDirectoryOnTheWayLeadsRootsWritingAstray) {
    const fs::path roots = RootsDirectory("profile.d");
    for (Rights rights : {Rights::Default, Rights::KeepRoot}) {
        SCOPED_TRACE(RightsName(rights));
        auto bbs = Board();
        // The swap: txt and a link to root's directory trade places, atomically.
        AccountsLink(roots, *bbs / "swap");
        const std::string txt = (*bbs / "txt").string(), swap = (*bbs / "swap").string();
        const Child swapper([&] {
            if (setgroups(0, nullptr) != 0 || setgid(account().gid) != 0 || setuid(account().uid) != 0) _exit(125);
            for (;;) renameat2(AT_FDCWD, txt.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
        });
        int refused = 0, written = 0;
        for (int run = 0; run < 40; ++run) {
            RunResult result = test::Run("vardo", AsRoot(*bbs, rights, {"--quiet"}));
            ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 5) << Output(result);
            (result.exitCode == 0 ? written : refused)++;
            ASSERT_TRUE(fs::is_empty(roots)) << "run " << run << " wrote into root's directory";
        }
        RecordProperty(rights == Rights::Default ? "RefusedRuns" : "RefusedRunsKeepingRoot", std::to_string(refused));
    }

    // No link needed: the account's configuration names root's directory.
    // (Kept root by the sysop's word, a run writes where the configuration
    // says: naming the directory is then the sysop's own choice.)
    auto bbs = Board();
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kAsciiPathAt, roots.string());
    RunResult result = test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"}));
    EXPECT_EQ(result.exitCode, 5) << Output(result);
    EXPECT_NE(result.err.find("Permission denied: directory owned by root; running as " + account().name), std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::is_empty(roots));
}

// Finding 2: a caller named "$(id>/tmp/p)" in a root-owned file that a root
// shell sources. The bulletin never lands in root's directory, so no root
// file ever holds what a caller typed.
TEST_F(AccountsBoard, ACallersNameNeverReachesAFileOfRoots) {
    const fs::path roots = RootsDirectory("profile.d");
    WriteFile(roots / "LASTCALL.ASC", "echo sourced by root's shell\n");
    const auto before = Snapshot(roots);
    auto bbs = Board();
    WriteFile(*bbs / "ezy/TODAY.BBS", CallRecord(1, "$(id>/tmp/p)"));
    GiveTo(bbs->root(), account());
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kAsciiPathAt, roots.string());

    RunResult result = test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"}));
    EXPECT_EQ(result.exitCode, 5) << Output(result);
    EXPECT_NE(result.err.find("Permission denied: owned by root; running as " + account().name), std::string::npos)
        << result.err;
    EXPECT_EQ(Snapshot(roots), before);
    EXPECT_EQ(StatOf(roots / "LASTCALL.ASC").st_uid, 0u);
}

// Findings 1 and 2 from a directory of root's: VARDO.CFG kept among root's
// settings but given to the account (so that it may run vdconfig), or
// root's link to the account's VARDO.CFG. The account writes that
// configuration, so the run is the account's, and naming root's directory
// in it gets the caller's name nowhere.
TEST_F(AccountsBoard, AConfigurationTheAccountMayChangeIsReadWithTheAccountsRights) {
    const fs::path roots = RootsDirectory("profile.d");
    WriteFile(roots / "LASTCALL.ASC", "echo sourced by root's shell\n");
    const auto before = Snapshot(roots);
    auto bbs = Board();
    WriteFile(*bbs / "ezy/TODAY.BBS", CallRecord(1, "$(id>/tmp/p)"));
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kEzycomPathAt, (*bbs / "ezy").string());
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kUserbasePathAt, (*bbs / "users").string());
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kAnsiPathAt, (*bbs / "txt").string());
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kAvatarPathAt, (*bbs / "txt").string());
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kAsciiPathAt, roots.string());
    GiveTo(bbs->root(), account());
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> put;  // VARDO.CFG into root's directory
    };
    const std::vector<Case> cases = {
        {"the account's file",
         [&](const fs::path& dir) {
             WriteFile(dir / "VARDO.CFG", ReadFile(*bbs / "VARDO.CFG"));
             ASSERT_EQ(chown((dir / "VARDO.CFG").c_str(), account().uid, account().gid), 0);
         }},
        {"root's link to the account's file",
         [&](const fs::path& dir) { fs::create_symlink(*bbs / "VARDO.CFG", dir / "VARDO.CFG"); }},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        const fs::path settings = RootsDirectory("settings" + std::to_string(k));
        cases[k].put(settings);
        RunOptions options = AsRoot(*bbs, Rights::Default, {"--quiet"});
        options.cwd = settings;
        RunResult result = test::Run("vardo", options);
        EXPECT_EQ(result.exitCode, 5) << Output(result);
        EXPECT_NE(result.err.find("Permission denied: owned by root; running as " + account().name), std::string::npos)
            << result.err;
        EXPECT_EQ(Snapshot(roots), before);
        EXPECT_EQ(StatOf(roots / "LASTCALL.ASC").st_uid, 0u);
    }
}

// Finding 3: a hard link to a file of root's that carries an access
// control list. The link rule comes first: the name gets a file of its
// own, and root's file stays as it was (vardo and vdconfig).
TEST_F(AccountsBoard, AHardLinkToARootFileWithAnAclIsNeverWrittenThrough) {
    struct Case {
        const char* name;
        const char* file;
    };
    for (const Case& c : {Case{"vardo", "txt/LASTCALL.ASC"}, Case{"vdconfig", "VARDO.CFG"}}) {
        for (Rights rights : {Rights::Default, Rights::KeepRoot}) {
            SCOPED_TRACE(std::string(c.name) + ", " + RightsName(rights));
            // Kept root: a board of root's whose bulletin directory the
            // account keeps, for vardo; vdconfig's file is the configuration
            // itself, and over the account's board --user root is refused.
            const bool rootsBoard = rights == Rights::KeepRoot && c.file != std::string("VARDO.CFG");
            auto bbs = rootsBoard ? std::make_unique<BbsFixture>(FixtureText("three")) : Board();
            if (rootsBoard) {
                LetEveryoneIn(bbs->root());
                GiveTo(*bbs / "txt", account());
            }
            const fs::path victim = RootsDirectory("acl") / (std::string(c.name) + ".conf");
            // What root keeps there: for vdconfig a record, so that it loads.
            WriteFile(victim, c.file == std::string("VARDO.CFG") ? ReadFile(*bbs / "VARDO.CFG") : "root's settings\n");
            fs::permissions(victim, fs::perms(0640), fs::perm_options::replace);
            const std::string acl = AccessControlListFor(account().uid, 6);
            if (setxattr(victim.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
                GTEST_SKIP() << "the file system keeps no access control lists: " << std::strerror(errno);
            const fs::path name = *bbs / c.file;
            fs::remove(name);
            ASSERT_EQ(link(victim.c_str(), name.c_str()), 0) << std::strerror(errno);
            const std::string victimBefore = ReadFile(victim);

            RunResult result = c.file == std::string("VARDO.CFG") ? RunEditor(AsRoot(*bbs, rights), "X" + keys::kF10)
                                                                  : test::Run("vardo", AsRoot(*bbs, rights, {"--quiet"}));
            if (rights == Rights::KeepRoot && !rootsBoard) {
                ExpectRootsRightsRefused(result, account().name);
                EXPECT_EQ(ReadFile(victim), victimBefore);
                continue;
            }
            EXPECT_EQ(result.exitCode, 0) << Output(result);
            EXPECT_EQ(ReadFile(victim), victimBefore);
            EXPECT_EQ(StatOf(victim).st_nlink, 1u);
            EXPECT_GT(getxattr(victim.c_str(), "system.posix_acl_access", nullptr, 0), 0);
            EXPECT_NE(ReadFile(name), victimBefore);
            EXPECT_EQ(StatOf(name).st_uid, account().uid);
        }
    }
}

// Finding 4: vdconv's new file, linked to a file of root's anywhere on the
// file system. The name is cleared and made new; root's file stays whole.
TEST_F(AccountsBoard, VdconvNeverWritesThroughTheNameOfItsNewFile) {
    for (Rights rights : {Rights::Default, Rights::KeepRoot}) {
        SCOPED_TRACE(RightsName(rights));
        auto bbs = Board();
        WriteFile(*bbs / "VARDO.CFG", kOldTextConfig);
        GiveTo(bbs->root(), account());
        const fs::path victim = RootsSecret("shadow");
        const std::string before = ReadFile(victim);
        ASSERT_EQ(link(victim.c_str(), (*bbs / "VARDO$$$.CFG").c_str()), 0) << std::strerror(errno);

        RunResult result = test::Run("vdconv", AsRoot(*bbs, rights));
        EXPECT_EQ(ReadFile(victim), before);
        if (rights == Rights::KeepRoot) {
            ExpectRootsRightsRefused(result, account().name);
            EXPECT_EQ(ReadFile(*bbs / "VARDO.CFG"), kOldTextConfig);
            continue;
        }
        // To the account the linked file is read-only, and a read-only
        // file at the name stops the conversion, as on DOS.
        EXPECT_EQ(result.exitCode, 5) << Output(result);
        EXPECT_NE(result.err.find("Cannot create VARDO$$$.CFG"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(*bbs / "VARDO.CFG"), kOldTextConfig);
    }
}

// A file one of the programs reads, for the cases of an attack on it.
struct ReadFileCase {
    const char* name;
    std::string program;
    std::string file;  // below the board's directory
};

// Finding 5: inputs read through the account's links to files only root
// may read. Nothing of them reaches a bulletin, a VARDO.CFG or the form.
TEST_F(AccountsBoard, NoInputIsReadThroughTheAccountsLinks) {
    const std::vector<ReadFileCase> cases = {{"user base extension", "vardo", "users/USERSEXT.BBS"},
                                     {"system record", "vardo", "ezy/SYSINFO.BBS"},
                                     {"old configuration", "vdconv", "VARDO.CFG"}};
    for (const ReadFileCase& c : cases) {
        for (Rights rights : {Rights::Default, Rights::KeepRoot}) {
            SCOPED_TRACE(std::string(c.name) + ", " + RightsName(rights));
            auto bbs = Board();
            for (const char* kind : {"ASC", "ANS", "AVT"}) WriteFile(*bbs / (std::string("txt/LASTCALL.") + kind), "old\r\n");
            GiveTo(bbs->root(), account());
            const fs::path secret = RootsSecret();
            AccountsLink(secret, *bbs / c.file);
            const auto before = Snapshot(bbs->root());

            RunResult result = test::Run(c.program, AsRoot(*bbs, rights));
            EXPECT_EQ(result.exitCode, 5) << Output(result);
            // Kept root, the account's link on the way to VARDO.CFG is met
            // first; any other input is never reached.
            const std::string why = rights == Rights::Default ? "Permission denied: owned by root; running as " + account().name
                                    : c.file == "VARDO.CFG"   ? "a symbolic link owned by " + account().name
                                                              : "may be written by " + account().name + ", its owner";
            EXPECT_NE(result.err.find(why), std::string::npos) << result.err;
            EXPECT_EQ(Snapshot(bbs->root()), before);
        }
    }
}

// Finding 5, vdconfig: VARDO.CFG is the account's link to a record only
// root may read; once the form shows, the account puts a file of its own
// in the link's place, so that F10 would save root's bytes where the
// account reads them. vdconfig never loads through the link.
TEST_F(AccountsBoard, VdconfigNeverLoadsThroughTheAccountsLink) {
    for (Rights rights : {Rights::Default, Rights::KeepRoot}) {
        SCOPED_TRACE(RightsName(rights));
        auto bbs = Board();
        const fs::path secret = RootsDirectory("etc") / "record";
        std::string record = ReadFile(*bbs / "VARDO.CFG");
        record.replace(1, 20, "ROOTS-SECRET-PATHXXX");
        record[0] = 20;
        WriteFile(secret, record);
        fs::permissions(secret, fs::perms(0600), fs::perm_options::replace);
        fs::rename(*bbs / "VARDO.CFG", *bbs / "mine.cfg");
        AccountsLink(secret, *bbs / "VARDO.CFG");

        PtySession editor("vdconfig", AsRoot(*bbs, rights));
        if (editor.WaitFor("CONFIGURATION PROGRAM", std::chrono::seconds(10))) {
            ASSERT_TRUE(AsAccount(account(), [&] {
                return rename((*bbs / "mine.cfg").c_str(), (*bbs / "VARDO.CFG").c_str()) == 0;
            }));
            editor.Type(keys::kF10);
        }
        const int exitCode = editor.WaitExit(std::chrono::seconds(20));
        EXPECT_EQ(exitCode, 5) << editor.output();
        // No file of the board (links are not files of it) holds root's bytes.
        for (const auto& entry : fs::recursive_directory_iterator(bbs->root())) {
            if (entry.is_symlink() || !entry.is_regular_file()) continue;
            EXPECT_EQ(ReadFile(entry.path()).find("ROOTS-SECRET"), std::string::npos) << entry.path();
        }
    }
}

// Finding 6: a device behind the account's link is not even opened (a
// device such as /dev/ptmx acts on every open). Watched with inotify.
TEST_F(AccountsBoard, NoDeviceBehindTheAccountsLinkIsOpened) {
    const std::vector<ReadFileCase> cases = {{"today's log", "vardo", "ezy/TODAY.BBS"},
                                     {"configuration of vdconfig", "vdconfig", "VARDO.CFG"},
                                     {"configuration of vdconv", "vdconv", "VARDO.CFG"}};
    const fs::path node = RootsDirectory("dev") / "null";
    if (auto why = MakeDeviceNode(node, 1, 3); !why.empty()) GTEST_SKIP() << why;
    for (const ReadFileCase& c : cases) {
        for (Rights rights : {Rights::Default, Rights::KeepRoot}) {
            SCOPED_TRACE(std::string(c.name) + ", " + RightsName(rights));
            auto bbs = Board();
            AccountsLink(node, *bbs / c.file);
            const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, node.c_str(), IN_OPEN), 0);

            RunResult result = c.program == "vdconfig" ? RunEditor(AsRoot(*bbs, rights), keys::kF10)
                                                       : test::Run(c.program, AsRoot(*bbs, rights));
            EXPECT_EQ(result.exitCode, 5) << Output(result);
            char events[4096];
            EXPECT_LT(read(watch, events, sizeof events), 0) << "the device was opened";
            close(watch);
            EXPECT_TRUE(fs::is_character_file(node));
        }
    }
}

// Finding 7: a named pipe where a bulletin goes, whose reader never reads.
// The run is not held for ever: after 5 seconds without progress it gives
// up as on a failed write (exit 101, naming the bulletin and why); the
// bulletin written before it is new and whole.
TEST_F(AccountsBoard, AReaderThatNeverReadsIsGivenUpAfterFiveSeconds) {
    auto bbs = Board(GeneratedDescription(100, 100, 200));
    const fs::path pipe = *bbs / "txt/LASTCALL.ANS";
    fs::remove(pipe);
    ASSERT_TRUE(AsAccount(account(), [&] { return mkfifo(pipe.c_str(), 0644) == 0; }));
    // A reader that holds the pipe with a buffer of one page (less than
    // the bulletin) and never reads.
    const int reader = open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    // timeout(1) ends a run that would wait for ever (the fault this shows).
    RunOptions options = AsRoot(*bbs, Rights::Default, {"60", ProgramPath("vardo").string(), "--quiet"});
    RunResult result = test::Run("/usr/bin/timeout", options);
    close(reader);
    EXPECT_EQ(result.exitCode, 101) << Output(result);
    EXPECT_NE(result.err.find("Runtime error 101"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("LASTCALL.ANS"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("it took no data for 5 seconds"), std::string::npos) << result.err;
    EXPECT_EQ(CallerLines(ReadFile(*bbs / "txt/LASTCALL.ASC")).size(), 200u);
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// Finding 9: a root run over the account's board leaves only the account's
// files, so the account's own runs go on working; and root, staying root in
// a directory of its own, gives what it makes in the account's directories
// to the account.
TEST_F(AccountsBoard, ARootRunLeavesOnlyTheAccountsFiles) {
    auto bbs = Board();
    WriteFile(*bbs / "VARDO.CFG", kOldTextConfig);  // converted first
    GiveTo(bbs->root(), account());
    RunResult converted = test::Run("vdconv", AsRoot(*bbs, Rights::Default));
    ASSERT_EQ(converted.exitCode, 0) << Output(converted);
    // The converted record names C:\EZY; the board's own directories again.
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kEzycomPathAt, "ezy");
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kAsciiPathAt, "txt");
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kAnsiPathAt, "txt");
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kAvatarPathAt, "txt");
    SetConfigPath(*bbs / "VARDO.CFG", ConfigRecord::kUserbasePathAt, "users");
    RunResult bulletins = test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"}));
    ASSERT_EQ(bulletins.exitCode, 0) << Output(bulletins);
    fs::create_directory(*bbs / "second");
    GiveTo(*bbs / "second", account());
    RunOptions created = AsRoot(*bbs, Rights::Default);
    created.cwd = *bbs / "second";
    RunResult made = RunEditor(created, keys::kF10);
    ASSERT_EQ(made.exitCode, 0) << made.out;
    ASSERT_TRUE(fs::exists(*bbs / "second/VARDO.CFG"));
    for (const auto& entry : fs::recursive_directory_iterator(bbs->root()))
        EXPECT_EQ(StatOf(entry.path()).st_uid, account().uid) << entry.path();

    // The account's own runs.
    RunOptions own;
    own.cwd = bbs->root();
    own.runAs = account().Identity();
    own.args = {"--quiet"};
    RunResult again = test::Run("vardo", own);
    EXPECT_EQ(again.exitCode, 0) << Output(again);
    own.args = {};
    RunResult edited = RunEditor(own, "X" + keys::kF10);
    EXPECT_EQ(edited.exitCode, 0) << edited.out;

    // Root staying root in a board of its own, over the account's bulletin
    // directory: the new bulletins are the account's.
    BbsFixture roots(FixtureText("three"));
    LetEveryoneIn(roots.root());
    GiveTo(roots / "txt", account());
    RunResult rootRun = roots.RunVardo({"--quiet"});
    ASSERT_EQ(rootRun.exitCode, 0) << Output(rootRun);
    for (const char* kind : {"ASC", "ANS", "AVT"}) {
        const struct stat st = StatOf(roots / (std::string("txt/LASTCALL.") + kind));
        EXPECT_EQ(st.st_uid, account().uid) << kind;
        EXPECT_EQ(st.st_gid, account().gid) << kind;
    }
}

// Finding 10: a sparse TODAY.BBS of 11 GB (and one of 15 TiB): a run reads
// no more of it than of a small log, whatever the filters. Counted in
// bytes read, not time: a run that reads more than the bound is stopped
// and fails.
TEST_F(AccountsBoard, AHugeSparseLogCostsWhatASmallOneDoes) {
    struct Case {
        const char* name;
        int64_t bytes;
        std::vector<std::string> args;
    };
    const int64_t gigabytes11 = 11'000'000'000 / 106 * 106;
    const int64_t tebibytes15 = (int64_t{15} << 40) / 106 * 106;
    const std::vector<Case> cases = {
        {"11 GB", gigabytes11, {}},
        {"11 GB, local calls hidden", gigabytes11, {"--hide-local"}},
        {"11 GB, rolled up", gigabytes11, {"--collapse", "15"}},
        {"15 TiB", tebibytes15, {"--hide-local", "--collapse", "0"}},
    };
    constexpr long long kBound = 64 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bbs = Board();
        const fs::path today = *bbs / "ezy/TODAY.BBS";
        const std::string calls = CallRecords(1, 4);  // not local: none is hidden
        {
            const int fd = open(today.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            if (ftruncate(fd, static_cast<off_t>(c.bytes)) != 0) {
                close(fd);
                GTEST_SKIP() << "the file system takes no file of " << c.bytes << " bytes";
            }
            ASSERT_EQ(pwrite(fd, calls.data(), calls.size(), static_cast<off_t>(c.bytes)), static_cast<ssize_t>(calls.size()));
            close(fd);
        }
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        RunOptions options = AsRoot(*bbs, Rights::Default, args);
        const WatchedRun run = RunWatched("vardo", options, kBound, std::chrono::minutes(2));
        EXPECT_LE(run.read, kBound) << "bytes read";
        ASSERT_EQ(run.exitCode, 0);
        const std::string bulletin = ReadFile(*bbs / "txt/LASTCALL.ASC");
        const int64_t records = c.bytes / 106 + 3;
        EXPECT_EQ(Statistic(bulletin, "Today's calls"), static_cast<int16_t>(records));
        const std::vector<std::string> lines = CallerLines(bulletin);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], CallLine(3));
        EXPECT_EQ(lines[2], CallLine(1));
    }
}

// An error of permissions names the file's owner and the user the run
// uses: a bulletin of root's in the account's directory.
TEST_F(AccountsBoard, APermissionErrorNamesTheOwnerAndTheUserRunning) {
    auto bbs = Board();
    WriteFile(*bbs / "txt/LASTCALL.ASC", "root's\r\n");
    ASSERT_EQ(chown((*bbs / "txt/LASTCALL.ASC").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod((*bbs / "txt/LASTCALL.ASC").c_str(), 0644), 0);
    RunResult result = test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"}));
    EXPECT_EQ(result.exitCode, 5) << Output(result);
    EXPECT_NE(result.err.find("LASTCALL.ASC"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Permission denied: owned by root; running as " + account().name), std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile(*bbs / "txt/LASTCALL.ASC"), "root's\r\n");
}

// A VARDO.CFG of root's that the account may not read, in the account's
// board: reported as what it is, with its DOS error code and who is who,
// as vdconfig and vdconv report it; not as a missing configuration.
TEST_F(AccountsBoard, AConfigurationTheAccountMayNotReadIsNamedAsSuch) {
    auto bbs = Board();
    ASSERT_EQ(chown((*bbs / "VARDO.CFG").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod((*bbs / "VARDO.CFG").c_str(), 0600), 0);
    RunResult result = test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"}));
    EXPECT_EQ(result.exitCode, 5) << Output(result);
    EXPECT_EQ(result.err, "Runtime error 005 at 0000:0010.\nCannot open VARDO.CFG: Permission denied: owned by root; "
                          "running as " + account().name + "\n");
    // Not there at all: the hint as ever.
    fs::remove(*bbs / "VARDO.CFG");
    result = test::Run("vardo", AsRoot(*bbs, Rights::Default, {"--quiet"}));
    EXPECT_EQ(result.exitCode, 255) << Output(result);
    EXPECT_NE(result.err.find("\nNo VARDO.CFG in " + fs::canonical(bbs->root()).string() + ": run vardo in"),
              std::string::npos)
        << result.err;
}

// --user: root may name any account, anyone else only themselves; a name
// that is no account, or one the run may not take, stops it with exit 5.
TEST_F(AccountsBoard, UserNamesTheAccountOrStopsTheRun) {
    auto bbs = Board();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool asAccount;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no such account", {"--user", "no-such-account-here"}, false, 5, "there is no such account"},
        {"another account, not as root", {"--user", "root"}, true, 5, "only root may run as another account"},
        {"oneself", {"--user", account().name}, true, 0, ""},
        {"root names the account", {"--user", account().name}, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options = AsRoot(*bbs, Rights::Default, c.args);
        options.args.push_back("--quiet");
        if (c.asAccount) options.runAs = account().Identity();
        RunResult result = test::Run("vardo", options);
        EXPECT_EQ(result.exitCode, c.exitCode) << Output(result);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        if (c.exitCode == 5) {
            EXPECT_NE(result.err.find("Runtime error 005 at 0000:0090."), std::string::npos) << result.err;
        }
    }
    // A board whose owner has no entry in the account list (unpacked with
    // its numeric owners): its rights are taken all the same, with the
    // directory's group.
    BbsFixture orphan(FixtureText("three"));
    ShareWithEveryone(orphan.root());
    GiveTo(orphan.root(), Account{"", 4000321, 4000322});
    RunResult run = orphan.RunVardo({"--quiet"});
    EXPECT_EQ(run.exitCode, 0) << Output(run);
    EXPECT_EQ(StatOf(orphan / "txt/LASTCALL.ASC").st_uid, 4000321u);
    EXPECT_EQ(StatOf(orphan / "txt/LASTCALL.ASC").st_gid, 4000322u);
}

}  // namespace
}  // namespace vd::test
