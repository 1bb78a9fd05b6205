// Nobody else can steer a write: tried as an attacker would, with root
// running the programs and user nobody planting links in the directories
// they write (a world-writable sticky one, and one nobody owns). Also the
// sysop's own links, devices and pipes where files belong, and names that
// would drive the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

#include "common/config_record.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

const std::string kOldText =
    "C:\\EZY\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\USERBASE\r\n10\r\n"
    "15\r\n15\r\n1\r\n11\r\n1\r\n15\r\n15\r\n9\r\n7\r\n8\r\n15\r\n1\r\n";

enum class Program { Vardo, Vdconfig, Vdconv };

// Runs one of the three programs as root in the fixture's root; the
// output of both streams (vdconfig's goes to its terminal).
RunResult RunProgram(Program program, const BbsFixture& bbs, RunOptions options = {}) {
    options.cwd = bbs.root();
    switch (program) {
    case Program::Vardo: return bbs.RunVardo({}, options);
    case Program::Vdconfig: return RunEditor(options, "X" + keys::kF10);
    case Program::Vdconv: break;
    }
    return Run("vdconv", options);
}

std::string Output(const RunResult& run) { return run.out + run.err; }

struct FileState {
    std::string bytes;
    struct stat st {};
};

FileState StateOf(const fs::path& path) {
    FileState state;
    lstat(path.c_str(), &state.st);
    if (S_ISREG(state.st.st_mode)) state.bytes = ReadFile(path);
    return state;
}

void ExpectSame(const FileState& before, const fs::path& path) {
    const FileState now = StateOf(path);
    EXPECT_EQ(now.bytes, before.bytes) << path;
    EXPECT_EQ(now.st.st_ino, before.st.st_ino) << path;
    EXPECT_EQ(now.st.st_mode, before.st.st_mode) << path;
    EXPECT_EQ(now.st.st_uid, before.st.st_uid) << path;
    EXPECT_EQ(now.st.st_size, before.st.st_size) << path;
    EXPECT_EQ(now.st.st_rdev, before.st.st_rdev) << path;
}

// A file only root may read or write, which an attack aims at.
fs::path RootsFile(const BbsFixture& bbs) {
    fs::create_directory(bbs / "root-only");
    fs::permissions(bbs / "root-only", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path victim = bbs / "root-only/secret";
    std::string text;
    for (int i = 0; i < 20; ++i) text += "root's own file, line " + std::to_string(i) + "\n";  // over 318 bytes
    WriteFile(victim, text);
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    return victim;
}

// Where the attacker may plant: open to everyone with the sticky bit (as
// /tmp is), or owned by the attacker (the BBS's own account).
enum class PlantDir { WorldWritableSticky, OwnedByNobody };

void OpenForPlanting(const fs::path& dir, PlantDir kind) {
    if (kind == PlantDir::WorldWritableSticky) {
        ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    } else {
        ASSERT_EQ(chown(dir.c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
}

struct Attack {
    std::string name;
    Program program;
    std::string dir;   // where the link is planted, below the fixture's root ("." the working directory)
    std::string link;  // the name the program writes
};

struct AttackCase {
    Attack attack;
    PlantDir plantDir;
};

std::ostream& operator<<(std::ostream& out, const AttackCase& c) { return out << c.attack.name; }

class PlantedLink : public testing::TestWithParam<AttackCase> {};

// The link is not followed: exit 5 naming the link and its owner, the
// file it points at untouched, the link left as it is.
TEST_P(PlantedLink, IsRefusedAndItsTargetStaysUntouched) {
    if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    const auto& [attack, plantDir] = GetParam();
    BbsFixture bbs(FixtureText("three"));
    if (attack.program == Program::Vdconv) WriteFile(bbs / "VARDO.CFG", kOldText);
    const fs::path victim = RootsFile(bbs);
    LetEveryoneIn(bbs.root());
    const fs::path dir = bbs / attack.dir;
    OpenForPlanting(dir, plantDir);
    const fs::path link = dir / attack.link;
    fs::remove(link);
    ASSERT_TRUE(AsNobody([&] { return symlink(victim.c_str(), link.c_str()) == 0; }));
    const FileState victimBefore = StateOf(victim);
    const auto before = Snapshot(bbs.root());

    // In a working directory of nobody's, a root run would take nobody's
    // rights (RootOverAnAccountsBoard.* shows that); kept root by the
    // sysop's word, the rules on links alone must hold.
    RunOptions options;
    const bool keepRoot = attack.dir == "." && plantDir == PlantDir::OwnedByNobody;
    if (keepRoot) options.args = {"--user=root"};
    RunResult run = RunProgram(attack.program, bbs, options);
    EXPECT_EQ(run.exitCode, 5) << Output(run);
    if (keepRoot && attack.link != "VARDO.CFG") {
        // Over a directory of nobody's root keeps its rights by no word:
        // the run stops before anything is read or made.
        EXPECT_NE(Output(run).find("may be written by nobody, its owner, not by root alone"), std::string::npos)
            << Output(run);
    } else {
        EXPECT_NE(Output(run).find("Runtime error 005"), std::string::npos) << Output(run);
        EXPECT_NE(Output(run).find(attack.link), std::string::npos) << Output(run);
        EXPECT_NE(Output(run).find("symbolic link owned by nobody"), std::string::npos) << Output(run);
    }
    ExpectSame(victimBefore, victim);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), victim);
    if (attack.program != Program::Vardo) {
        EXPECT_EQ(Snapshot(bbs.root()), before);
    }
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
}

const Attack kAttacks[] = {
    {"VardoBulletin", Program::Vardo, "txt", "LASTCALL.ASC"},
    {"VardoLastBulletin", Program::Vardo, "txt", "LASTCALL.AVT"},
    {"VdconfigConfiguration", Program::Vdconfig, ".", "VARDO.CFG"},
    {"VdconvNewFile", Program::Vdconv, ".", "VARDO$$$.CFG"},
};

std::vector<AttackCase> AllAttacks() {
    std::vector<AttackCase> cases;
    for (PlantDir kind : {PlantDir::WorldWritableSticky, PlantDir::OwnedByNobody})
        for (const Attack& a : kAttacks) cases.push_back({a, kind});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Security, PlantedLink, testing::ValuesIn(AllAttacks()),
                         [](const testing::TestParamInfo<AttackCase>& p) {
                             return p.param.attack.name +
                                    (p.param.plantDir == PlantDir::WorldWritableSticky ? "InStickyDir" : "InNobodysDir");
                         });

// The sysop's own link may lead through a directory that nobody controls;
// a link of nobody's there is refused as well.
TEST(PlantedLinkSecurity, ALinkOfNobodyBehindTheSysopsOwnLinkIsRefused) {
    if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    BbsFixture bbs(FixtureText("three"));
    const fs::path victim = RootsFile(bbs);
    LetEveryoneIn(bbs.root());
    fs::create_directory(bbs / "pub");
    OpenForPlanting(bbs / "pub", PlantDir::OwnedByNobody);
    fs::create_symlink("../pub/LASTCALL.ASC", bbs / "txt/LASTCALL.ASC");
    ASSERT_TRUE(AsNobody([&] { return symlink(victim.c_str(), (bbs / "pub/LASTCALL.ASC").c_str()) == 0; }));
    const FileState before = StateOf(victim);

    RunResult run = bbs.RunVardo();
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_NE(run.err.find("pub/LASTCALL.ASC"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("owned by nobody"), std::string::npos) << run.err;
    ExpectSame(before, victim);
}

// A hard link at the bulletin's name, in a directory that others may
// write, to a file of root's: the name gets a new file, and the file it
// was linked to stays untouched (a second link counts only where no one
// but the file's owner could have made it).
TEST(PlantedHardLink, IsReplacedNotWrittenThrough) {
    if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    for (PlantDir kind : {PlantDir::WorldWritableSticky, PlantDir::OwnedByNobody}) {
        SCOPED_TRACE(kind == PlantDir::WorldWritableSticky ? "sticky directory" : "nobody's directory");
        BbsFixture bbs(FixtureText("three"));
        LetEveryoneIn(bbs.root());
        fs::create_directory(bbs / "etc");
        const fs::path victim = bbs / "etc/shadow";
        WriteFile(victim, "root:secret:19000::::::\n");
        fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        OpenForPlanting(bbs / "txt", kind);
        const fs::path name = bbs / "txt/LASTCALL.ASC";
        // As nobody where the kernel lets anyone link any file
        // (fs.protected_hardlinks=0); made by root for nobody elsewhere, as
        // the link is all the same.
        if (!AsNobody([&] { return link(victim.c_str(), name.c_str()) == 0; })) fs::create_hard_link(victim, name);
        const FileState before = StateOf(victim);

        RunResult run = bbs.RunVardo();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const FileState now = StateOf(victim);
        EXPECT_EQ(now.bytes, before.bytes);
        EXPECT_EQ(now.st.st_ino, before.st.st_ino);
        EXPECT_EQ(now.st.st_nlink, 1u);
        EXPECT_EQ(ReadFile(name), ReadFile(SourcePath("tests/generator/expected/three_full/LASTCALL.ASC")));
    }
}

// The usual way to put a bulletin where a web server or another node
// reads it keeps working, and so does VARDO.CFG kept elsewhere: links of
// root, and of the user running the program, are followed.
TEST(OwnLink, IsFollowedAndStaysALink) {
    if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why << " (to run as nobody too)";
    const std::string golden = ReadFile(SourcePath("tests/generator/expected/three_full/LASTCALL.ASC"));
    for (bool asNobody : {false, true}) {
        SCOPED_TRACE(asNobody ? "nobody's link, run by nobody" : "root's link, run by root");
        BbsFixture bbs(FixtureText("three"));
        LetEveryoneIn(bbs.root());
        fs::create_directory(bbs / "www");
        OpenForPlanting(bbs / "txt", PlantDir::WorldWritableSticky);
        WriteFile(bbs / "www/LASTCALL.ASC", "old");
        const fs::path link = bbs / "txt/LASTCALL.ASC";
        RunOptions options;
        if (asNobody) {
            ASSERT_EQ(chown((bbs / "www").c_str(), kNobody, kNogroup), 0);
            ASSERT_EQ(chown((bbs / "www/LASTCALL.ASC").c_str(), kNobody, kNogroup), 0);
            ASSERT_TRUE(AsNobody([&] { return symlink("../www/LASTCALL.ASC", link.c_str()) == 0; }));
            options.unprivileged = true;
        } else {
            fs::create_symlink("../www/LASTCALL.ASC", link);
        }
        RunResult run = bbs.RunVardo({}, options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadFile(bbs / "www/LASTCALL.ASC"), golden);
        EXPECT_EQ(Temporaries(bbs / "www"), std::vector<std::string>{});
    }

    // VARDO.CFG as root's link to a file elsewhere: saved through it.
    BbsFixture bbs(FixtureText("three"));
    fs::create_directory(bbs / "etc");
    fs::rename(bbs / "VARDO.CFG", bbs / "etc/VARDO.CFG");
    fs::create_symlink("etc/VARDO.CFG", bbs / "VARDO.CFG");
    const std::string old = ReadFile(bbs / "etc/VARDO.CFG");
    RunResult run = RunProgram(Program::Vdconfig, bbs);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(fs::is_symlink(bbs / "VARDO.CFG"));
    const std::string now = ReadFile(bbs / "etc/VARDO.CFG");
    EXPECT_EQ(now.substr(0, 5), std::string("\x04") + "ezyX");
    EXPECT_EQ(now.substr(5), old.substr(5));
}

// The links of /proc lead to open files, not to paths: /dev/stdout (root's
// link to /proc/self/fd/1) as an output is written through, to a pipe or
// to a file, as the shell gave it.
TEST(OwnLink, DevStdoutIsWrittenThroughTheKernelsLink) {
    BbsFixture bbs(FixtureText("three"));
    RunResult piped = bbs.RunVardo({"--quiet", "--text", "/dev/stdout"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_NE(piped.out.find("Vardo 0.40 - Last callers for Ezycom 1.02"), std::string::npos) << piped.out;
    EXPECT_EQ(CallerLines(ReadFile(bbs / "txt/LASTCALL.ASC")).size(), 3u);
}

// Something that is no regular file where a program reads or writes one.
struct Special {
    std::string name;
    Program program;
    std::string file;        // below the fixture's root
    enum Kind { Pipe, ZeroDevice, LinkToZeroDevice } kind;
    int exitCode;
    std::string message;     // in the output
};

std::ostream& operator<<(std::ostream& out, const Special& s) { return out << s.name; }

class SpecialFile : public testing::TestWithParam<Special> {};

// Refused at once (a device such as /dev/zero is never read without end,
// a pipe never waited on), and left as it was: never replaced or moved.
TEST_P(SpecialFile, IsRefusedAndLeftAsItWas) {
    const Special& s = GetParam();
    if (s.kind != Special::Pipe) {
        if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    }
    BbsFixture bbs(FixtureText("three"));
    if (s.program == Program::Vdconv && s.file != "VARDO.CFG") WriteFile(bbs / "VARDO.CFG", kOldText);
    const fs::path file = bbs / s.file;
    fs::remove(file);
    fs::path node = file;
    if (s.kind == Special::LinkToZeroDevice) {
        node = bbs / "zero";
        fs::create_symlink(node, file);
    }
    if (s.kind == Special::Pipe) {
        ASSERT_EQ(mkfifo(node.c_str(), 0666), 0);
    } else {
        // Like /dev/zero (major 1, minor 5), made here, never the real one.
        if (auto why = MakeDeviceNode(node, 1, 5); !why.empty()) GTEST_SKIP() << why;
    }
    const FileState before = StateOf(node);
    const auto snapshotBefore = Snapshot(bbs.root());

    RunResult run = RunProgram(s.program, bbs);
    EXPECT_EQ(run.exitCode, s.exitCode) << Output(run);
    EXPECT_NE(Output(run).find(s.message), std::string::npos) << Output(run);
    ExpectSame(before, node);
    if (s.kind == Special::LinkToZeroDevice) {
        EXPECT_TRUE(fs::is_symlink(file));
    }
    EXPECT_EQ(Snapshot(bbs.root()), snapshotBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Security, SpecialFile,
    testing::Values(
        Special{"VardoTodayIsAPipe", Program::Vardo, "ezy/TODAY.BBS", Special::Pipe, 5,
                "TODAY.BBS): it is a named pipe, not a file"},
        Special{"VardoUsersIsADevice", Program::Vardo, "users/USERS.BBS", Special::ZeroDevice, 5,
                "USERS.BBS): it is a device, not a file"},
        Special{"VardoSysinfoLinksToADevice", Program::Vardo, "ezy/SYSINFO.BBS", Special::LinkToZeroDevice, 5,
                "SYSINFO.BBS): it is a device, not a file"},
        Special{"VardoConfigurationIsADevice", Program::Vardo, "VARDO.CFG", Special::ZeroDevice, 5,
                "VARDO.CFG: it is a device, not a file"},
        Special{"VdconfigConfigurationLinksToADevice", Program::Vdconfig, "VARDO.CFG", Special::LinkToZeroDevice, 5,
                "VARDO.CFG: it is a device, not a file"},
        Special{"VdconvOldConfigurationIsAPipe", Program::Vdconv, "VARDO.CFG", Special::Pipe, 5,
                "VARDO.CFG: it is a named pipe, not a file"},
        Special{"VdconvOldConfigurationIsADevice", Program::Vdconv, "VARDO.CFG", Special::ZeroDevice, 5,
                "VARDO.CFG: it is a device, not a file"},
        Special{"VdconvNewFileIsADevice", Program::Vdconv, "VARDO$$$.CFG", Special::ZeroDevice, 5,
                "VARDO$$$.CFG: it is a device, not a file"}),
    [](const testing::TestParamInfo<Special>& p) { return p.param.name; });

// A configured name or a host path with control characters in it is
// shown escaped: a crafted name cannot drive the sysop's terminal.
TEST(Messages, ControlCharactersInNamesAreEscaped) {
    BbsFixture bbs(FixtureText("three"));
    // (Bytes 1 to 31 of the PC character set are glyphs, but for the
    // console's escape, carriage return, line feed and tab.)
    SetConfigPath(bbs / "VARDO.CFG", ConfigRecord::kEzycomPathAt, "ezy\x1b]0;owned\r\x1b[2J");
    RunResult run = bbs.RunVardo({"-q"});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("ezy\\x1b]0;owned\\x0d\\x1b[2J\\YESTER.BBS (ezy\\x1b]0;owned\\x0d\\x1b[2J/YESTER.BBS)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;

    // A host path from the drive map, with an 8-bit control in its UTF-8 form.
    SetConfigPath(bbs / "VARDO.CFG", ConfigRecord::kEzycomPathAt, "C:\\EZY");
    RunOptions options;
    // And a byte that is no UTF-8 at all (an 8-bit control to a terminal
    // that is not in UTF-8 mode).
    options.env = {{"VARDO_DRIVE_C", (bbs.root() / "gone\xc2\x9b" "31m\r").string()}, {"VARDO_DRIVE_D", "/gone\x9b"}};
    run = bbs.RunVardo({"-q"}, options);
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("gone\\u009b31m\\x0d/EZY/YESTER.BBS"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\xc2\x9b"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;

    SetConfigPath(bbs / "VARDO.CFG", ConfigRecord::kEzycomPathAt, "D:\\EZY");
    run = bbs.RunVardo({"-q"}, options);
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("(/gone\\x9b/EZY/YESTER.BBS)"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x9b'), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vd::test
