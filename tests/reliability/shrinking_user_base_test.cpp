// The BBS shrinks and rewrites USERSEXT.BBS while vardo reads the user base
// (a sysop's pack, a restore from backup): every run ends with its own exit
// code, a complete user base summed whole or the file's end reported as a
// read past it, and never by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "common/bbs_records.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

constexpr int kUsers = 20000;

// kUsers records, each posting one message and nothing else.
std::string UserExtRecords() {
    std::vector<uint8_t> bytes(static_cast<size_t>(kUsers) * UserExtRecord::kSize, 0);
    UserExtRecord user;
    user.MessagesPosted = 1;
    for (size_t i = 0; i < static_cast<size_t>(kUsers); ++i)
        user.EncodeInto(std::span<uint8_t>(bytes).subspan(i * UserExtRecord::kSize, UserExtRecord::kSize));
    return std::string(bytes.begin(), bytes.end());
}

// Until killed: cuts the file to nothing, to half of it, to the middle of a
// record and to a record short of whole, and writes it whole again between.
pid_t StartShrinker(const fs::path& file, const std::string& whole) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) _exit(1);
    const off_t size = static_cast<off_t>(whole.size());
    const off_t record = static_cast<off_t>(UserExtRecord::kSize);
    const off_t cuts[] = {0, size / 2, size - record / 2, size - record};
    for (;;) {
        for (off_t cut : cuts) {
            if (ftruncate(fd, cut) != 0) _exit(2);
            usleep(2000);
            if (pwrite(fd, whole.data(), whole.size(), 0) != size) _exit(3);
            usleep(2000);
        }
    }
}

TEST(ShrinkingUserBase, EveryRunEndsWithItsExitCodeNeverASignal) {
    BbsFixture bbs(FixtureText("three"));
    const std::string whole = UserExtRecords();
    WriteFile(bbs / "users/USERS.BBS", std::string(static_cast<size_t>(kUsers) * UserRecord::kSize, '\0'));
    WriteFile(bbs / "users/USERSEXT.BBS", whole);

    const pid_t shrinker = StartShrinker(bbs / "users/USERSEXT.BBS", whole);
    int runs = 0, complete = 0, cut = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until || runs < 10) {
        RunResult run = bbs.RunVardo({});
        ++runs;
        if (run.exitCode == 100) {
            ++cut;
            EXPECT_NE(run.err.find("USERSEXT.BBS"), std::string::npos) << run.err;
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << "run " << runs << " ended otherwise (128 + a signal is a crash): " << run.err;
        ++complete;
        // The file was whole for this run's reads, or it was cut and
        // rewritten between them: each user is counted once at most.
        const long messages = Statistic(ReadFile(bbs / "txt/LASTCALL.ASC"), "Messages posted");
        EXPECT_GE(messages, 0);
        EXPECT_LE(messages, kUsers);
    }
    kill(shrinker, SIGKILL);
    int status = 0;
    waitpid(shrinker, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the shrinker failed: " << WEXITSTATUS(status);
    RecordProperty("runs", runs);
    RecordProperty("complete", complete);
    RecordProperty("cut", cut);

    // Written whole again (the shrinker may have been stopped while
    // cutting it), the file is read whole.
    WriteFile(bbs / "users/USERSEXT.BBS", whole);
    RunResult last = bbs.RunVardo({});
    ASSERT_EQ(last.exitCode, 0) << last.err;
    EXPECT_EQ(Statistic(ReadFile(bbs / "txt/LASTCALL.ASC"), "Messages posted"), kUsers);
}

}  // namespace
}  // namespace vd::test
