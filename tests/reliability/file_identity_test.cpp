// Writing a bulletin or VARDO.CFG keeps it the same file to everyone who
// uses it: vardo and vdconfig run as root (cron, the sysop's shell) over
// files of the BBS's own user, through hard links, onto devices and pipes,
// and unprivileged in a directory they may not write. Owner, group, mode,
// link count and bytes are checked, and the inode where it must stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

struct stat StatOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Which file a case writes, and the program run that writes it.
struct Writer {
    std::string name;
    std::string file;  // below the fixture's root
    std::function<RunResult(const BbsFixture&, RunOptions)> run;
    // The file's bytes after the run, from its bytes before.
    std::function<std::string(const std::string& before)> expected;
};

std::ostream& operator<<(std::ostream& out, const Writer& w) { return out << w.name; }

const Writer kBulletin{
    "Bulletin", "txt/LASTCALL.ASC",
    [](const BbsFixture& bbs, RunOptions options) { return bbs.RunVardo({}, options); },
    [](const std::string&) { return ReadFile(SourcePath("tests/generator/expected/three_full/LASTCALL.ASC")); }};

// vdconfig with an X typed at the end of the first directory, saved with F10.
const Writer kConfiguration{
    "Configuration", "VARDO.CFG",
    [](const BbsFixture& bbs, RunOptions options) {
        options.cwd = bbs.root();
        return RunEditor(options, "X" + keys::kF10);
    },
    [](const std::string& before) {
        std::string after = before.substr(0, 318);
        const auto length = static_cast<unsigned char>(after[0]);
        after[0] = static_cast<char>(length + 1);
        after[1 + length] = 'X';
        return after;
    }};

// The old version of the file: what the fixture made (the configuration),
// or an old bulletin.
std::string PutOldVersion(const BbsFixture& bbs, const Writer& w) {
    if (w.file != "VARDO.CFG")
        for (const char* kind : {"ASC", "ANS", "AVT"})
            WriteFile(bbs / (std::string("txt/LASTCALL.") + kind), "an old bulletin\r\n");
    return ReadFile(bbs / w.file);
}

std::string Output(const RunResult& run) { return run.out + run.err; }

struct OwnedCase {
    Writer writer;
    mode_t mode;
};

std::ostream& operator<<(std::ostream& out, const OwnedCase& c) { return out << c.writer.name << " " << std::oct << c.mode; }

class RunAsRoot : public testing::TestWithParam<OwnedCase> {};

// Cron runs vardo as root over the BBS's files: they stay the BBS user's,
// with their mode, so the BBS can still read them and its own vdconfig
// can still save.
TEST_P(RunAsRoot, KeepsTheOwnerGroupAndModeOfTheBbsUsersFile) {
    if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    const auto& [w, mode] = GetParam();
    BbsFixture bbs(FixtureText("three"));
    LetEveryoneIn(bbs.root());
    const std::string before = PutOldVersion(bbs, w);
    const fs::path file = bbs / w.file;
    ASSERT_EQ(chown(file.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(file.c_str(), mode), 0);

    RunResult run = w.run(bbs, {});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    const struct stat after = StatOf(file);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNogroup);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_nlink, 1u);
    EXPECT_EQ(ReadFile(file), w.expected(before));
    EXPECT_EQ(Temporaries(file.parent_path()), std::vector<std::string>{});

    // The BBS's user reads its bulletin, and saves its configuration.
    EXPECT_TRUE(AsNobody([&] {
        const int fd = open(file.c_str(), O_RDONLY);
        return fd >= 0 && close(fd) == 0;
    }));
    if (w.file == "VARDO.CFG") {
        RunOptions asBbs;
        asBbs.unprivileged = true;
        RunResult again = w.run(bbs, asBbs);
        EXPECT_EQ(again.exitCode, 0) << Output(again);
        EXPECT_EQ(StatOf(file).st_uid, kNobody);
    }
}

INSTANTIATE_TEST_SUITE_P(Identity, RunAsRoot,
                         testing::Values(OwnedCase{kBulletin, 0600}, OwnedCase{kBulletin, 0640},
                                         OwnedCase{kBulletin, 0664}, OwnedCase{kConfiguration, 0600},
                                         OwnedCase{kConfiguration, 0640}),
                         [](const testing::TestParamInfo<OwnedCase>& p) {
                             char mode[8];
                             std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(p.param.mode));
                             return p.param.writer.name + "Mode" + mode;
                         });

class Written : public testing::TestWithParam<Writer> {};

// A hard link elsewhere (a second node's copy) sees the new text: the
// file is written in place, same inode, both links kept.
TEST_P(Written, ThroughAHardLinkBothNamesShowTheNewText) {
    const Writer& w = GetParam();
    BbsFixture bbs(FixtureText("three"));
    const std::string before = PutOldVersion(bbs, w);
    const fs::path file = bbs / w.file;
    fs::create_directory(bbs / "node2");
    fs::create_hard_link(file, bbs / "node2/linked");
    const struct stat old = StatOf(file);

    RunResult run = w.run(bbs, {});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    const struct stat now = StatOf(file);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_nlink, 2u);
    EXPECT_EQ(ReadFile(file), w.expected(before));
    EXPECT_EQ(ReadFile(bbs / "node2/linked"), w.expected(before));
    EXPECT_EQ(Temporaries(file.parent_path()), std::vector<std::string>{});
}

// The ordinary case keeps the safe way: a new file renamed over the old
// one (a new inode), so a reader never sees half of it.
TEST_P(Written, AnOrdinaryFileIsStillReplacedWhole) {
    const Writer& w = GetParam();
    BbsFixture bbs(FixtureText("three"));
    const std::string before = PutOldVersion(bbs, w);
    const fs::path file = bbs / w.file;
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    // Held open, the old inode cannot be reused for the new file.
    const int old = open(file.c_str(), O_RDONLY);
    ASSERT_GE(old, 0);
    struct stat oldStat {};
    fstat(old, &oldStat);

    RunResult run = w.run(bbs, {});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    const struct stat now = StatOf(file);
    EXPECT_NE(now.st_ino, oldStat.st_ino);
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(file), w.expected(before));
    // The old file, as a reader who had it open still sees it: whole.
    std::string seen(static_cast<size_t>(oldStat.st_size), '\0');
    EXPECT_EQ(pread(old, seen.data(), seen.size(), 0), static_cast<ssize_t>(seen.size()));
    EXPECT_EQ(seen, before);
    close(old);
}

// A writable file in a directory the user may not write: written in
// place, as creating and truncating it would, instead of failing.
TEST_P(Written, AWritableFileInADirectoryThatIsNotIsWrittenInPlace) {
    if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why << " (to run the program as nobody)";
    const Writer& w = GetParam();
    BbsFixture bbs(FixtureText("three"));
    const std::string before = PutOldVersion(bbs, w);
    const fs::path file = bbs / w.file;
    ShareWithEveryone(bbs.root());
    for (const auto& entry : fs::recursive_directory_iterator(bbs.root()))
        if (entry.is_regular_file()) fs::permissions(entry.path(), fs::perms(0644), fs::perm_options::replace);
    // The file, and for vardo the other two bulletins it writes.
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path() == file || entry.path().filename().string().starts_with("LASTCALL.")) {
            ASSERT_EQ(chmod(entry.path().c_str(), 0666), 0);
        }
    }
    ASSERT_EQ(chmod(file.parent_path().c_str(), 0555), 0);
    const struct stat old = StatOf(file);

    RunOptions options;
    options.unprivileged = true;
    RunResult run = w.run(bbs, options);
    chmod(file.parent_path().c_str(), 0755);
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    const struct stat now = StatOf(file);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_uid, 0u);
    EXPECT_EQ(now.st_mode & 07777, 0666u);
    EXPECT_EQ(ReadFile(file), w.expected(before));
}

// Set-user-ID and set-group-ID bits never pass to the new text, whichever
// way it is written; owner, group and permission bits do.
TEST_P(Written, SetIdBitsAreNotCarriedOver) {
    if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    const Writer& w = GetParam();
    for (bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "written in place (hard link)" : "replaced");
        BbsFixture bbs(FixtureText("three"));
        LetEveryoneIn(bbs.root());
        PutOldVersion(bbs, w);
        const fs::path file = bbs / w.file;
        if (hardLinked) fs::create_hard_link(file, bbs / "linked");
        ASSERT_EQ(chown(file.c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(chmod(file.c_str(), 06775), 0);
        // A bulletin of another account's root writes keeping its rights (by
        // the sysop's word here, as in a board of root's alone); a VARDO.CFG
        // of that account's makes the run the account's, which writes it.
        RunOptions keepRoot;
        if (w.file != "VARDO.CFG") keepRoot.args = {"--user=root"};
        RunResult run = w.run(bbs, keepRoot);
        ASSERT_EQ(run.exitCode, 0) << Output(run);
        const struct stat now = StatOf(file);
        EXPECT_EQ(now.st_mode & 07777, 0775u);
        EXPECT_EQ(now.st_uid, kNobody);
        EXPECT_EQ(now.st_gid, kNogroup);
    }
}

// A file with an access control list is written in place, so the list
// (which owner and mode alone would not carry over) stays in force.
TEST_P(Written, AnAccessControlListIsKept) {
    if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    const Writer& w = GetParam();
    BbsFixture bbs(FixtureText("three"));
    LetEveryoneIn(bbs.root());
    const std::string before = PutOldVersion(bbs, w);
    const fs::path file = bbs / w.file;
    const std::string acl = AccessControlListFor(kNobody, 6);
    if (setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no access control lists: " << std::strerror(errno);
    const struct stat old = StatOf(file);

    // A VARDO.CFG that the list lets nobody write is no configuration of
    // root's alone: root does not keep its rights over it, and nobody, whose
    // list entry lets it write, saves it.
    RunOptions options;
    if (w.file == "VARDO.CFG") {
        RunResult refused = w.run(bbs, {});
        EXPECT_EQ(refused.exitCode, 5) << Output(refused);
        EXPECT_NE(Output(refused).find("may be written by user nobody (by an access control list entry), not by root alone"),
                  std::string::npos)
            << Output(refused);
        EXPECT_EQ(ReadFile(file), before);
        options.args = {"--user=nobody"};
    }
    RunResult run = w.run(bbs, options);
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    EXPECT_EQ(StatOf(file).st_ino, old.st_ino);
    EXPECT_EQ(ReadFile(file), w.expected(before));
    EXPECT_GT(getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0), 0);
    EXPECT_TRUE(AsNobody([&] {
        const int fd = open(file.c_str(), O_WRONLY);
        return fd >= 0 && close(fd) == 0;
    }));
}

INSTANTIATE_TEST_SUITE_P(Identity, Written, testing::Values(kBulletin, kConfiguration),
                         [](const testing::TestParamInfo<Writer>& p) { return p.param.name; });

// A device where a bulletin goes (a sysop's way to drop one of the three),
// directly or through the sysop's link: written to, and still the device.
TEST(SpecialBulletin, ADeviceStaysADevice) {
    if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    for (bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "a link to the device" : "the device itself");
        BbsFixture bbs(FixtureText("three"));
        const fs::path node = throughLink ? bbs / "null" : bbs / "txt/LASTCALL.ASC";
        // Like /dev/null: major 1, minor 3.
        if (auto why = MakeDeviceNode(node, 1, 3); !why.empty()) GTEST_SKIP() << why;
        if (throughLink) fs::create_symlink("../null", bbs / "txt/LASTCALL.ASC");

        RunResult run = bbs.RunVardo();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const struct stat now = StatOf(node);
        EXPECT_TRUE(S_ISCHR(now.st_mode));
        EXPECT_EQ(now.st_rdev, makedev(1, 3));
        if (throughLink) {
            EXPECT_TRUE(fs::is_symlink(bbs / "txt/LASTCALL.ASC"));
        }
        EXPECT_EQ(Temporaries(bbs / "txt"), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_regular_file(bbs / "txt/LASTCALL.ANS"));
    }
}

// A named pipe where the bulletin goes: a reader gets the bulletin through
// it; without a reader vardo does not wait. The pipe stays a pipe.
TEST(SpecialBulletin, ANamedPipeIsWrittenThroughAndNeverWaitedOn) {
    BbsFixture bbs(FixtureText("three"));
    const fs::path pipe = bbs / "txt/LASTCALL.ASC";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);

    RunResult alone = bbs.RunVardo();
    EXPECT_EQ(alone.exitCode, 5) << alone.err;
    EXPECT_NE(alone.err.find("LASTCALL.ASC"), std::string::npos) << alone.err;
    EXPECT_TRUE(fs::is_fifo(pipe));

    // A reader that holds the pipe open and keeps what comes through.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t reader = fork();
    if (reader == 0) {
        alarm(20);  // a writer that never comes fails the test instead of hanging it
        close(ready[0]);
        const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) _exit(1);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        fcntl(fd, F_SETFL, 0);
        std::string got;
        char buffer[4096];
        // Until the writer closes, after it first opened.
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<size_t>(n));
            else if (n == 0 && !got.empty()) break;
            else if (n == 0) usleep(1000);
            else _exit(1);
        }
        WriteFile(pipe.parent_path().parent_path() / "received", got);
        _exit(0);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    RunResult run = bbs.RunVardo();
    int status = 0;
    waitpid(reader, &status, 0);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(bbs / "received"), kBulletin.expected(""));
    EXPECT_TRUE(fs::is_fifo(pipe));
}

}  // namespace
}  // namespace vd::test
