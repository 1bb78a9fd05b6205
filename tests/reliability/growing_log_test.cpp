// The BBS appends to TODAY.BBS while vardo reads it: every run succeeds,
// and every caller line it shows is the line of a record that was written,
// in order, up to the newest record it saw. A record caught half-written
// is waited for, not taken as a damaged log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "common/config_record.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// Appends records first to last, each in two writes with a pause between,
// as a writer caught in the middle of a record would leave the file.
pid_t StartWriter(const fs::path& log, int first, int last) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) _exit(1);
    for (int i = first; i < last; ++i) {
        const std::string bytes = CallRecord(i);
        if (write(fd, bytes.data(), 50) != 50) _exit(2);
        usleep(100);
        if (write(fd, bytes.data() + 50, bytes.size() - 50) != static_cast<ssize_t>(bytes.size() - 50)) _exit(3);
        usleep(50);
    }
    close(fd);
    _exit(0);
}

// The bulletin of a run shows the newest lines first, one line per record
// from the newest record read down, all of them lines of written records.
void ExpectWholeRecords(const std::string& bulletin, int atLeast, int atMost) {
    const long today = Statistic(bulletin, "Today's calls");
    EXPECT_GE(today, atLeast);
    EXPECT_LE(today, atMost);
    const std::vector<std::string> lines = CallerLines(bulletin);
    ASSERT_EQ(lines.size(), std::min<size_t>(200, static_cast<size_t>(today)));
    for (size_t k = 0; k < lines.size(); ++k) ASSERT_EQ(lines[k], CallLine(static_cast<int>(today) - 1 - static_cast<int>(k))) << k;
}

TEST(GrowingLog, EveryRunReadsWholeRecordsOnly) {
    constexpr int kInitial = 5000, kFinal = 8000;
    BbsFixture bbs(FixtureText("three"));
    std::string config = ReadFile(bbs / "VARDO.CFG");
    config[ConfigRecord::kMaxCallersAt] = static_cast<char>(200);
    WriteFile(bbs / "VARDO.CFG", config);
    WriteFile(bbs / "ezy/YESTER.BBS", "");
    WriteFile(bbs / "ezy/TODAY.BBS", CallRecords(0, kInitial));

    const pid_t writer = StartWriter(bbs / "ezy/TODAY.BBS", kInitial, kFinal);
    int runs = 0, status = 0;
    while (waitpid(writer, &status, WNOHANG) == 0) {
        RunResult run = bbs.RunVardo({"-q"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ExpectWholeRecords(ReadFile(bbs / "txt/LASTCALL.ASC"), kInitial, kFinal);
        ++runs;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
    // How many runs overlapped the writing is the load's doing: recorded.
    RecordProperty("RunsWhileWriting", std::to_string(runs));

    RunResult last = bbs.RunVardo({"-q"});
    ASSERT_EQ(last.exitCode, 0) << last.err;
    ExpectWholeRecords(ReadFile(bbs / "txt/LASTCALL.ASC"), kFinal, kFinal);
}

// A record that stays cut short is a damaged log after all: exit 100, once
// the short wait for its writer is over.
TEST(GrowingLog, ARecordThatStaysShortIsStillAReadPastTheEnd) {
    BbsFixture bbs(FixtureText("three"));
    WriteFile(bbs / "ezy/TODAY.BBS", CallRecords(0, 10) + CallRecord(10).substr(0, 60));
    RunResult run = bbs.RunVardo({"-q"});
    EXPECT_EQ(run.exitCode, 100) << run.err;
    EXPECT_NE(run.err.find("TODAY.BBS"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("record 11"), std::string::npos) << run.err;
}

// At its day rollover the BBS truncates TODAY.BBS in place, perhaps while
// vardo reads it. A run looks at a log's size once and reads only its
// newest calls; a log found cut while they are read is looked at again.
// So every run ends well, with the log as it was before the cut or as it
// is after it, never a mix of the two. (A cut at a chosen read, in
// process: InjectedFaults.ALogCutWhileReadIsReadAsItIsNow.)
TEST(GrowingLog, ALogCutShortWhileReadEndsThere) {
    constexpr int kRecords = 30000;  // the day counts are 16-bit
    BbsFixture bbs(FixtureText("three"));
    std::string config = ReadFile(bbs / "VARDO.CFG");
    config[ConfigRecord::kMaxCallersAt] = static_cast<char>(200);
    WriteFile(bbs / "VARDO.CFG", config);
    WriteFile(bbs / "ezy/YESTER.BBS", "");
    const std::string full = CallRecords(0, kRecords);
    const fs::path today = bbs / "ezy/TODAY.BBS";

    RunOptions options;
    options.cwd = bbs.root();
    options.args = {"-q"};
    // How long a whole run takes here (slower in a sanitizer build), so
    // that the cuts can be spread over it.
    WriteFile(today, full);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Background("vardo", options).Wait(), 0);
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteFile(today, full);
        Background vardo("vardo", options);
        // The cut comes a little later each round, to land anywhere in the run.
        usleep(static_cast<useconds_t>(runTime.count() * round / kRounds));
        ASSERT_EQ(truncate(today.c_str(), 0), 0);
        ASSERT_EQ(vardo.Wait(), 0);
        const std::string bulletin = ReadFile(bbs / "txt/LASTCALL.ASC");
        ExpectWholeRecords(bulletin, 0, kRecords);
        const long read = Statistic(bulletin, "Today's calls");
        EXPECT_TRUE(read == 0 || read == kRecords) << read;
    }
}

}  // namespace
}  // namespace vd::test
