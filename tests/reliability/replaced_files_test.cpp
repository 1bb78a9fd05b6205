// Files replaced between runs, and while a run reads them: each run works
// from the files as they are when it opens them, and a file replaced
// under a run is read whole in the version that run opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "common/config_record.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// Replaced the way careful programs replace a file: a complete new file
// renamed over the old one.
void Replace(const fs::path& file, const std::string& contents) {
    const fs::path next = file.string() + ".new";
    WriteFile(next, contents);
    fs::rename(next, file);
}

std::string Bulletin(const BbsFixture& bbs, const std::string& dir = "txt") { return ReadFile(bbs / dir / "LASTCALL.ASC"); }

TEST(ReplacedFiles, EveryRunReadsTheFilesAsTheyAreNow) {
    BbsFixture bbs(FixtureText("three"));
    std::string config = ReadFile(bbs / "VARDO.CFG");
    config[ConfigRecord::kMaxCallersAt] = 10;
    WriteFile(bbs / "VARDO.CFG", config);
    WriteFile(bbs / "ezy/YESTER.BBS", CallRecords(0, 3));
    WriteFile(bbs / "ezy/TODAY.BBS", CallRecords(3, 5));
    ASSERT_EQ(bbs.RunVardo().exitCode, 0);
    EXPECT_EQ(CallerLines(Bulletin(bbs)), (std::vector<std::string>{CallLine(4), CallLine(3), CallLine(2), CallLine(1), CallLine(0)}));

    // The day ends: today's log becomes yesterday's, today starts afresh.
    fs::rename(bbs / "ezy/TODAY.BBS", bbs / "ezy/YESTER.BBS");
    Replace(bbs / "ezy/TODAY.BBS", CallRecords(5, 6));
    // The user base is rewritten with one user left.
    Replace(bbs / "users/USERS.BBS", ReadFile(bbs / "users/USERS.BBS").substr(0, 128));
    ASSERT_EQ(bbs.RunVardo().exitCode, 0);
    std::string bulletin = Bulletin(bbs);
    EXPECT_EQ(CallerLines(bulletin), (std::vector<std::string>{CallLine(5), CallLine(4), CallLine(3)}));
    EXPECT_EQ(Statistic(bulletin, "Today's calls"), 1);
    EXPECT_EQ(Statistic(bulletin, "Yesterday's calls"), 2);
    EXPECT_EQ(Statistic(bulletin, "Messages posted"), 10) << bulletin;  // the first user's alone

    // The sysop converts a new configuration: the bulletins go elsewhere,
    // two lines each; those of the earlier run stay where they were.
    const std::string earlier = Bulletin(bbs);
    fs::create_directory(bbs / "txt2");
    fs::remove(bbs / "VARDO.CFG");
    WriteFile(bbs / "VARDO.CFG",
              "ezy\r\ntxt2\r\ntxt2\r\ntxt2\r\nusers\r\n2\r\n15\r\n15\r\n1\r\n11\r\n1\r\n15\r\n15\r\n9\r\n7\r\n8\r\n15\r\n1\r\n");
    RunOptions convert;
    convert.cwd = bbs.root();
    ASSERT_EQ(test::Run("vdconv", convert).exitCode, 0);
    ASSERT_EQ(bbs.RunVardo().exitCode, 0);
    EXPECT_EQ(CallerLines(Bulletin(bbs, "txt2")), (std::vector<std::string>{CallLine(5), CallLine(4)}));
    EXPECT_EQ(Bulletin(bbs), earlier);

    // Bulletins the sysop removed are simply made again.
    fs::remove(bbs / "txt2/LASTCALL.ANS");
    ASSERT_EQ(bbs.RunVardo().exitCode, 0);
    EXPECT_TRUE(fs::exists(bbs / "txt2/LASTCALL.ANS"));
}

// While vardo reads a large log, the BBS puts a whole new one in its
// place. The run shows either version, complete and consistent, never a
// mixture: it reads the file it opened to its end.
TEST(ReplacedFiles, ALogReplacedDuringARunIsReadInTheVersionOpened) {
    constexpr int kOld = 30000, kNew = 300;  // the day counts are 16-bit
    BbsFixture bbs(FixtureText("three"));
    std::string config = ReadFile(bbs / "VARDO.CFG");
    config[ConfigRecord::kMaxCallersAt] = static_cast<char>(200);
    WriteFile(bbs / "VARDO.CFG", config);
    WriteFile(bbs / "ezy/YESTER.BBS", "");
    const std::string oldLog = CallRecords(0, kOld);
    const std::string newLog = CallRecords(0, kNew, "Newcomer");

    RunOptions options;
    options.cwd = bbs.root();
    options.args = {"-q"};
    std::mt19937 random(6);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 20; ++round) {
        WriteFile(bbs / "ezy/TODAY.BBS", oldLog);
        RunResult run;
        std::thread vardo([&] { run = test::Run("vardo", options); });
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        Replace(bbs / "ezy/TODAY.BBS", newLog);
        vardo.join();

        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string bulletin = Bulletin(bbs);
        const long today = Statistic(bulletin, "Today's calls");
        ASSERT_TRUE(today == kOld || today == kNew) << today;
        const std::string who = today == kOld ? "Caller" : "Newcomer";
        const std::vector<std::string> lines = CallerLines(bulletin);
        ASSERT_EQ(lines.size(), 200u);
        for (size_t k = 0; k < lines.size(); ++k) ASSERT_EQ(lines[k], CallLine(static_cast<int>(today) - 1 - static_cast<int>(k), who));
        (today == kOld ? sawOld : sawNew)++;
    }
    RecordProperty("SawOld", std::to_string(sawOld));
    RecordProperty("SawNew", std::to_string(sawNew));
}

}  // namespace
}  // namespace vd::test
