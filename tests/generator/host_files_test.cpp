// How vardo finds the BBS's files on this host and how it replaces the
// bulletins: drive letters, letter case, links, permissions, shared reading.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/config_record.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// Rewrites the directories of the fixture's configuration.
void SetDirectories(const BbsFixture& bbs, const std::string& ezycom, const std::string& bulletins,
                    const std::string& userbase) {
    // The record is decoded, changed and encoded again, so the other settings survive without any
    // offsets being written here. The copy takes as many bytes as the record holds, so the file
    // must be at least that long.
    auto bytes = ReadFile(bbs / "VARDO.CFG");
    ConfigRecord::Bytes raw{};
    std::copy(bytes.begin(), bytes.begin() + raw.size(), raw.begin());
    ConfigRecord config = ConfigRecord::Decode(raw);
    config.EzycomPath = ConfigRecord::Path(ezycom);
    // All three bulletin kinds go to one directory, which is why the tests below have a single
    // place to look.
    config.AsciiPath = config.AnsiPath = config.AvatarPath = ConfigRecord::Path(bulletins);
    config.UserbasePath = ConfigRecord::Path(userbase);
    auto encoded = config.Encode();
    WriteFile(bbs / "VARDO.CFG", std::string(encoded.begin(), encoded.end()));
}

TEST(HostFiles, DriveLettersMapThroughTheEnvironment) {
    BbsFixture bbs(FixtureText("three"));
    // Three spellings are covered: a capital drive letter, a small one, and a drive with no
    // backslash after the colon. The last is still taken from the directory mapped to D.
    SetDirectories(bbs, "C:\\EZY", "c:\\TXT", "D:USERS");
    // The directories are renamed to the capitals used in the configuration, so a failure here
    // points to the drive mapping and not to letter case.
    fs::rename(bbs / "ezy", bbs / "EZY");
    fs::rename(bbs / "txt", bbs / "TXT");
    fs::create_directory(bbs / "d");
    fs::rename(bbs / "users", bbs / "d/USERS");

    RunOptions options;
    options.env = {{"VARDO_DRIVE_C", bbs.root().string()}, {"VARDO_DRIVE_D", (bbs / "d").string()}};
    RunResult run = bbs.RunVardo({}, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(bbs / "TXT/LASTCALL.AVT"));

    options.env.erase("VARDO_DRIVE_D");
    // An empty value counts as no mapping. The run then stops with 3, and the message gives both
    // the name as configured and the variable to set.
    options.env["VARDO_DRIVE_D"] = "";
    run = bbs.RunVardo({}, options);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("D:USERS\\USERS.BBS"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("set VARDO_DRIVE_D"), std::string::npos) << run.err;
}

TEST(HostFiles, NamesMatchInAnyLetterCaseAndBulletinsAreNotDoubled) {
    BbsFixture bbs(FixtureText("three"));
    // The directories differ from the disk in letter case here, and the loop below makes the file
    // names differ as well.
    SetDirectories(bbs, "Ezy", "TXT", "Users");
    for (const char* name : {"ezy/TODAY.BBS", "ezy/YESTER.BBS", "users/USERSEXT.BBS"}) {
        fs::path p = bbs / name;
        std::string lower = p.filename().string();
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        fs::rename(p, p.parent_path() / lower);
    }
    WriteFile(bbs / "txt/lastcall.asc", "old");
    RunResult run = bbs.RunVardo();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(bbs / "txt")) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted; capitals come before small letters,
    // which puts lastcall.asc last.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LASTCALL.ANS", "LASTCALL.AVT", "lastcall.asc"}));
    // The existing file must be the one that was replaced, under its own spelling, not just left
    // beside the new ones.
    EXPECT_NE(ReadFile(bbs / "txt/lastcall.asc"), "old");
}

TEST(HostFiles, ReplacedBulletinKeepsItsPermissionsAndLinks) {
    BbsFixture bbs(FixtureText("three"));
    fs::create_directory(bbs / "shown");
    WriteFile(bbs / "shown/real.ans", "old");
    fs::permissions(bbs / "shown/real.ans", fs::perms(0640));
    // A relative link is resolved from the directory that holds it, here txt, hence the leading
    // "..".
    fs::create_symlink("../shown/real.ans", bbs / "txt/LASTCALL.ANS");
    WriteFile(bbs / "txt/LASTCALL.ASC", "old");
    // The two files get different modes, 0640 and 0604, so a fixed default applied to new files
    // could not satisfy both checks.
    fs::permissions(bbs / "txt/LASTCALL.ASC", fs::perms(0604));

    RunResult run = bbs.RunVardo();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(bbs / "txt/LASTCALL.ANS"));
    // The four bytes are the ANSI clear-screen sequence that opens the new bulletin, which shows
    // that the link's target received it.
    EXPECT_EQ(ReadFile(bbs / "shown/real.ans").substr(0, 4), "\x1b[2J");
    EXPECT_EQ(fs::status(bbs / "shown/real.ans").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(bbs / "txt/LASTCALL.ASC").permissions(), fs::perms(0604));
    // One entry means that no temporary file stayed behind next to the link's target.
    EXPECT_EQ(std::distance(fs::directory_iterator(bbs / "shown"), fs::directory_iterator()), 1);
}

TEST(HostFiles, ReadOnlyConfigurationAndBbsFilesAreReadNormally) {
    BbsFixture bbs(FixtureText("three"));
    ShareWithEveryone(bbs.root());
    for (const auto& entry : fs::recursive_directory_iterator(bbs.root()))
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0444));
    // This must follow the loop, which would otherwise set txt back to 0755 and keep the
    // unprivileged run from creating its bulletins.
    fs::permissions(bbs / "txt", fs::perms(0777));
    RunOptions options;
    // The superuser passes permission checks regardless of the mode bits, so the test would prove
    // nothing without this.
    options.unprivileged = true;
    RunResult run = bbs.RunVardo({}, options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile(bbs / "txt/LASTCALL.ASC"), ReadFile(SourcePath("tests/generator/expected/three_full/LASTCALL.ASC")));
}

TEST(HostFiles, DirectoryNamesWithTrailingBackslashAreUsedAsStored) {
    BbsFixture bbs(FixtureText("three"));
    // The separator is already at the end of each name, so joining a file name to it must still
    // lead to the same file.
    SetDirectories(bbs, "ezy\\", "txt\\", "users\\");
    RunResult run = bbs.RunVardo();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(bbs / "txt/LASTCALL.ASC"));
}

// A directory rooted without a drive letter ("\\EZY"), or an empty one,
// is on the current drive, as on DOS: the mapped drive whose directory
// holds the current directory, the deepest of them when several do.
TEST(HostFiles, ARootedNameIsOnTheDriveOfTheCurrentDirectory) {
    BbsFixture bbs(FixtureText("three"));
    SetDirectories(bbs, "\\EZY", "", "\\USERS");
    fs::create_directory(bbs / "node1");
    // The configuration moves along to node1, the current directory of the run, while the data
    // stays in directories below the fixture's root.
    fs::rename(bbs / "VARDO.CFG", bbs / "node1/VARDO.CFG");
    RunOptions options;
    options.cwd = bbs / "node1";
    // C and E both hold node1, and C must win as the deeper one. With E, \EZY would be looked for
    // beside the fixture's root, where it is not.
    options.env = {{"VARDO_DRIVE_C", bbs.root().string()},
                   {"VARDO_DRIVE_D", (bbs / "users").string()},           // does not hold it
                   {"VARDO_DRIVE_E", bbs.root().parent_path().string()}};  // holds it, less deep
    RunResult run = test::Run("vardo", options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The empty bulletin directory stands for the root of drive C, so the files land in the
    // fixture's root and not in node1.
    EXPECT_EQ(ReadFile(bbs / "LASTCALL.ASC"), ReadFile(SourcePath("tests/generator/expected/three_full/LASTCALL.ASC")));
    EXPECT_TRUE(fs::exists(bbs / "LASTCALL.AVT"));
}

// No mapped drive holds the current directory: the current drive is the
// host's root.
TEST(HostFiles, ARootedNameIsOnTheHostsRootWhenNoDriveHoldsTheCurrentDirectory) {
    BbsFixture bbs(FixtureText("three"));
    // Turns an absolute host path into a name with backslashes and no drive letter.
    auto dos = [&](const std::string& sub) {
        std::string name = (bbs / sub).string();
        std::replace(name.begin(), name.end(), '/', '\\');
        return name;
    };
    SetDirectories(bbs, dos("ezy"), dos("txt"), dos("users"));
    // Guards the premise of the test: without a leading backslash the names would be relative and
    // would not exercise the rooted case.
    ASSERT_EQ(dos("ezy")[0], '\\');
    RunOptions options;
    // A drive is mapped, but to a directory beside the data. Were it taken as the current drive,
    // the whole host path would be looked for below users and the run would fail.
    options.env = {{"VARDO_DRIVE_C", (bbs / "users").string()}};
    RunResult run = bbs.RunVardo({}, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(bbs / "txt/LASTCALL.ASC"), ReadFile(SourcePath("tests/generator/expected/three_full/LASTCALL.ASC")));
}

}  // namespace
}  // namespace vd::test
