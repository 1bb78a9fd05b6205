#pragma once

// What the tests of root runs over an account's board share: the board of
// a second account (made for the test program with useradd), directories
// and secrets of root's beside it, and root's own board.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/second_account.h"

namespace vd::test {

inline const std::string kOldTextConfig =
    "C:\\EZY\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\USERBASE\r\n10\r\n"
    "15\r\n15\r\n1\r\n11\r\n1\r\n15\r\n15\r\n9\r\n7\r\n8\r\n15\r\n1\r\n";

inline std::string Output(const RunResult& run) { return run.out + run.err; }

// How a root run is started: with the rights it takes by itself, or
// keeping root's (--user root).
enum class Rights { Default, KeepRoot };

std::string RightsName(Rights rights);
RunOptions AsRoot(const BbsFixture& bbs, Rights rights, std::vector<std::string> args = {});

// The board of the account, and root's directories beside it.
class AccountsBoard : public testing::Test {
protected:
    void SetUp() override;

    // A board owned by the account.
    std::unique_ptr<BbsFixture> Board(const std::string& description = FixtureText("three"));
    // A board of root's alone, which every account may read.
    std::unique_ptr<BbsFixture> RootsBoard(const std::string& description = FixtureText("three"));
    // A directory of root's, readable by all, beside the board.
    std::filesystem::path RootsDirectory(const std::string& name);
    // A directory only root may enter, beside the board.
    std::filesystem::path RootsPrivateDirectory(const std::string& name);
    // A file only root may read or write, of more than a record's length.
    std::filesystem::path RootsSecret(const std::string& name = "secret");
    // A symbolic link of the account's.
    void AccountsLink(const std::filesystem::path& target, const std::filesystem::path& link);

    const Account& account() const { return *account_; }

private:
    const Account* account_ = nullptr;
    TempDir roots_;
};

// A child process running body, killed and reaped when the object goes,
// however the test ends.
class Child {
public:
    explicit Child(const std::function<void()>& body);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

private:
    pid_t pid_;
};

struct stat StatOf(const std::filesystem::path& path);

// A program run in the background, watched until it ends: what it read
// (read(2) and pread(2), from /proc/PID/io) and its exit code. A run that
// reads more than maxRead bytes, or runs for longer than maxTime, is
// stopped (SIGKILL) and says so: a bound that a sound run stays far below,
// never a measure of speed.
struct WatchedRun {
    int exitCode = -1;
    long long read = 0;
    bool readTooMuch = false;
    bool ranTooLong = false;
};
WatchedRun RunWatched(const std::string& program, const RunOptions& options, long long maxRead,
                      std::chrono::milliseconds maxTime);

}  // namespace vd::test
