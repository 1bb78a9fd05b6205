// A run whose outputs hold the new text already leaves them alone: the
// timer's runs without a new call write nothing, and a web server's
// Last-Modified stays true. An output that differs, even by one byte of
// the same size, is replaced as before; what killed runs left is still
// finished first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

struct FileState {
    ino_t inode = 0;
    timespec modified{};
    mode_t mode = 0;
    Bytes bytes;
};

FileState StateOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return {st.st_ino, st.st_mtim, st.st_mode, ReadFile(path)};
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A time long past, so that "kept" cannot be a rewrite within the clock's grain.
void MakeOld(const fs::path& path) {
    const timespec old[2] = {{978307200, 123456789}, {978307200, 123456789}};  // 2001-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << path;
}

const std::vector<std::string> kOutputs = {"txt/LASTCALL.ASC", "txt/LASTCALL.ANS", "txt/LASTCALL.AVT",
                                           "web/page.html",    "web/data.json",    "web/motd.txt"};

// The page's clock, fixed: a run on the stroke of midnight would rightly
// write another page.
constexpr std::time_t kNoonOn4June2024 = 1717502400;

RunResult RunWithOutputs(const BbsFixture& bbs, std::time_t clock = kNoonOn4June2024) {
    RunOptions options;
    options.env = {{"TZ", "UTC0"}, {"SOURCE_DATE_EPOCH", std::to_string(clock)}};
    return bbs.RunVardo({"--html", (bbs / "web/page.html").string(), "--json", (bbs / "web/data.json").string(),
                         "--text", (bbs / "web/motd.txt").string()},
                        options);
}

std::map<std::string, FileState> States(const BbsFixture& bbs) {
    std::map<std::string, FileState> states;
    for (const std::string& name : kOutputs) states[name] = StateOf(bbs / name);
    return states;
}

// The names in dir, for "no scratch file left".
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UnchangedOutputs, AreLeftAloneAndChangedOnesAreReplaced) {
    BbsFixture bbs(FixtureText("three"));
    fs::create_directory(bbs / "web");
    RunResult first = RunWithOutputs(bbs);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    for (const std::string& name : kOutputs) MakeOld(bbs / name);
    const std::map<std::string, FileState> before = States(bbs);
    const std::vector<std::string> txtNames = Names(bbs / "txt"), webNames = Names(bbs / "web");

    // Nothing changed since: every output keeps its inode, time and bytes.
    RunResult again = RunWithOutputs(bbs);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, first.out) << "the console says what it always said";
    for (const std::string& name : kOutputs) {
        SCOPED_TRACE(name);
        const FileState now = StateOf(bbs / name);
        EXPECT_EQ(now.inode, before.at(name).inode);
        EXPECT_TRUE(SameTime(now.modified, before.at(name).modified));
        EXPECT_EQ(now.bytes, before.at(name).bytes);
    }
    EXPECT_EQ(Names(bbs / "txt"), txtNames);
    EXPECT_EQ(Names(bbs / "web"), webNames);

    // One byte changed at the same size, a file cut short, one grown, one
    // with a set-group-ID bit (never left on text others control): those
    // are replaced with the run's text, the rest left alone.
    Bytes ans = before.at("txt/LASTCALL.ANS").bytes;
    ans[ans.size() / 2] ^= 0x01;
    WriteFile(bbs / "txt/LASTCALL.ANS", ans);
    const Bytes& json = before.at("web/data.json").bytes;
    WriteFile(bbs / "web/data.json", json.substr(0, json.size() - 1));
    WriteFile(bbs / "web/page.html", before.at("web/page.html").bytes + "\n");
    ASSERT_EQ(chmod((bbs / "txt/LASTCALL.AVT").c_str(), before.at("txt/LASTCALL.AVT").mode | S_ISGID), 0);
    const std::vector<std::string> changed = {"txt/LASTCALL.ANS", "web/data.json", "web/page.html", "txt/LASTCALL.AVT"};
    for (const std::string& name : changed) MakeOld(bbs / name);
    const std::map<std::string, FileState> spoilt = States(bbs);

    RunResult third = RunWithOutputs(bbs);
    ASSERT_EQ(third.exitCode, 0) << third.err;
    for (const std::string& name : kOutputs) {
        SCOPED_TRACE(name);
        const FileState now = StateOf(bbs / name);
        EXPECT_EQ(now.bytes, before.at(name).bytes) << "the run's own text";
        const bool replaced = std::find(changed.begin(), changed.end(), name) != changed.end();
        EXPECT_EQ(now.inode != spoilt.at(name).inode, replaced);
        EXPECT_EQ(!SameTime(now.modified, spoilt.at(name).modified), replaced);
        EXPECT_EQ(now.mode & S_ISGID, 0u);
    }
    EXPECT_EQ(Names(bbs / "txt"), txtNames);
    EXPECT_EQ(Names(bbs / "web"), webNames);
}

// The page says "Today" and "Yesterday" where they are true when it is
// made: without a new call it stays as it is all day, and changes once,
// at midnight, when today's calls become yesterday's. Nothing else does.
TEST(UnchangedOutputs, ThePageOfADayWithoutANewCallChangesAtMidnightAlone) {
    BbsFixture bbs(FixtureText("three"));
    fs::create_directory(bbs / "web");
    const timespec logs[2] = {{kNoonOn4June2024 - 3600, 0}, {kNoonOn4June2024 - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (bbs / "ezy/TODAY.BBS").c_str(), logs, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, (bbs / "ezy/YESTER.BBS").c_str(), logs, 0), 0);
    ASSERT_EQ(RunWithOutputs(bbs, kNoonOn4June2024 - 3000).exitCode, 0);
    for (const std::string& name : kOutputs) MakeOld(bbs / name);
    const std::map<std::string, FileState> morning = States(bbs);
    EXPECT_NE(morning.at("web/page.html").bytes.find(">Today, <time datetime=\"2024-06-04\">"), std::string::npos);

    const std::time_t lastSecondOfTheDay = kNoonOn4June2024 + 12 * 3600 - 1;
    ASSERT_EQ(RunWithOutputs(bbs, lastSecondOfTheDay).exitCode, 0);
    for (const std::string& name : kOutputs) {
        SCOPED_TRACE(name);
        const FileState now = StateOf(bbs / name);
        EXPECT_EQ(now.inode, morning.at(name).inode);
        EXPECT_TRUE(SameTime(now.modified, morning.at(name).modified));
    }

    ASSERT_EQ(RunWithOutputs(bbs, lastSecondOfTheDay + 1).exitCode, 0);
    for (const std::string& name : kOutputs) {
        SCOPED_TRACE(name);
        const FileState now = StateOf(bbs / name);
        const bool page = name == "web/page.html";
        EXPECT_EQ(!SameTime(now.modified, morning.at(name).modified), page);
        EXPECT_EQ(now.bytes != morning.at(name).bytes, page);
    }
    EXPECT_NE(ReadFile(bbs / "web/page.html").find(">Yesterday, <time datetime=\"2024-06-04\">"), std::string::npos);
}

TEST(UnchangedOutputs, WhatAKilledRunLeftIsStillFinishedFirst) {
    BbsFixture bbs(FixtureText("three"));
    RunResult first = bbs.RunVardo();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const Bytes asc = ReadFile(bbs / "txt/LASTCALL.ASC");
    const Bytes ans = ReadFile(bbs / "txt/LASTCALL.ANS");
    const std::vector<std::string> clean = Names(bbs / "txt");

    // An in-place write of the run's own text killed after the copy was
    // made and the file cut, so the file alone differs from the text; and
    // a temporary of a run killed before its rename, beside a bulletin
    // that holds the text already.
    WriteFile(bbs / "txt/LASTCALL.ASC", asc.substr(0, asc.size() / 3));
    WriteFile(bbs / "txt/.vdnew-LASTCALL.ASC", asc);
    WriteFile(bbs / "txt/.vdtmp-LASTCALL.ANS-Ab12Cd", ans.substr(0, 10));
    MakeOld(bbs / "txt/LASTCALL.ANS");
    const FileState ansBefore = StateOf(bbs / "txt/LASTCALL.ANS");

    RunResult next = bbs.RunVardo();
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(ReadFile(bbs / "txt/LASTCALL.ASC"), asc);
    const FileState ansAfter = StateOf(bbs / "txt/LASTCALL.ANS");
    EXPECT_EQ(ansAfter.bytes, ans);
    EXPECT_EQ(ansAfter.inode, ansBefore.inode);
    EXPECT_TRUE(SameTime(ansAfter.modified, ansBefore.modified));
    EXPECT_EQ(Names(bbs / "txt"), clean) << "the copy and the temporary are gone";
}

}  // namespace
}  // namespace vd::test
