/*
 * Sets up boards, directories and files of differing ownership and mode for root runs, and watches
 * such a run from outside. SetUp must have found the second account before Board or AccountsLink
 * is used, as both dereference it. Root's directories all lie under one temporary directory of the
 * fixture, and the private directory and the secret are made by narrowing what RootsDirectory
 * returns. RunWatched polls a background program until it ends or passes a bound, and reaps it
 * either way.
 */
#include "tests/reliability/accounts_board.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace vd::test {

namespace fs = std::filesystem;

std::string RightsName(Rights rights) { return rights == Rights::Default ? "default rights" : "--user root"; }

RunOptions AsRoot(const BbsFixture& bbs, Rights rights, std::vector<std::string> args) {
    RunOptions options;
    options.cwd = bbs.root();
    options.args = std::move(args);
    if (rights == Rights::KeepRoot) options.args.push_back("--user=root");
    return options;
}

void AccountsBoard::SetUp() {
    if (auto why = WhyNoSecondAccount(); !why.empty()) GTEST_SKIP() << why;
    account_ = &SecondAccount();
}

std::unique_ptr<BbsFixture> AccountsBoard::Board(const std::string& description) {
    auto bbs = std::make_unique<BbsFixture>(description);
    ShareWithEveryone(bbs->root());
    GiveTo(bbs->root(), *account_);
    return bbs;
}

std::unique_ptr<BbsFixture> AccountsBoard::RootsBoard(const std::string& description) {
    auto bbs = std::make_unique<BbsFixture>(description);
    LetEveryoneIn(bbs->root());
    return bbs;
}

// Modes are set outright because create_directories is subject to the umask. A name may be used
// again, but its directory goes back to 0755, even one made private before.
fs::path AccountsBoard::RootsDirectory(const std::string& name) {
    const fs::path dir = roots_ / name;
    fs::create_directories(dir);
    ShareWithEveryone(roots_.path());
    fs::permissions(roots_.path(), fs::perms(0755), fs::perm_options::replace);
    fs::permissions(dir, fs::perms(0755), fs::perm_options::replace);
    return dir;
}

fs::path AccountsBoard::RootsPrivateDirectory(const std::string& name) {
    const fs::path dir = RootsDirectory(name);
    fs::permissions(dir, fs::perms(0700), fs::perm_options::replace);
    return dir;
}

fs::path AccountsBoard::RootsSecret(const std::string& name) {
    const fs::path file = RootsDirectory("etc") / name;
    std::string text;
    for (int i = 0; i < 60; ++i) text += "root's secret line " + std::to_string(i) + "\n";  // longer than any record read
    WriteFile(file, text);
    fs::permissions(file, fs::perms(0600), fs::perm_options::replace);
    return file;
}

void AccountsBoard::AccountsLink(const fs::path& target, const fs::path& link) {
    // symlink fails on a name that exists; removing a missing one is no error.
    fs::remove(link);
    ASSERT_TRUE(AsAccount(*account_, [&] { return symlink(target.c_str(), link.c_str()) == 0; })) << link;
}

Child::Child(const std::function<void()>& body) : pid_(fork()) {
    if (pid_ == 0) {
        body();
        // Ends the child without running the test program's exit handlers or flushing its copied
        // stdio buffers a second time.
        _exit(0);
    }
}

Child::~Child() {
    // After a failed fork pid_ is -1, and kill(-1) would signal every process this one may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

struct stat StatOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

namespace {

// The bytes a process read with read(2) and pread(2) so far, from
// /proc/PID/io; -1 once it is gone.
long long BytesReadBy(pid_t pid) {
    const std::string io = [&] {
        try {
            return ReadFile("/proc/" + std::to_string(pid) + "/io");
        } catch (...) {
            return std::string();
        }
    }();
    // The label is 7 characters long, so "rchar: 4096" gives 4096.
    const size_t at = io.find("rchar: ");
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

}  // namespace

WatchedRun RunWatched(const std::string& program, const RunOptions& options, long long maxRead,
                      std::chrono::milliseconds maxTime) {
    WatchedRun watched;
    Background run(program, options);
    const auto deadline = std::chrono::steady_clock::now() + maxTime;
    // Watched until it ends (a zombie still shows what it read).
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the ended process a zombie, so its counter can still be read and Wait can
        // still collect the exit code. With WNOHANG the call also returns 0 when nothing has
        // ended; si_pid, zeroed beforehand, tells the two apart.
        if (waitid(P_PID, static_cast<id_t>(run.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0) {
            watched.read = std::max(watched.read, BytesReadBy(run.pid()));
            watched.exitCode = run.Wait();
            return watched;
        }
        // The maximum keeps the last good count when a reading gives -1.
        watched.read = std::max(watched.read, BytesReadBy(run.pid()));
        watched.readTooMuch = watched.read > maxRead;
        watched.ranTooLong = std::chrono::steady_clock::now() > deadline;
        if (watched.readTooMuch || watched.ranTooLong) {
            run.Kill(SIGKILL);
            run.Wait();
            watched.exitCode = -1;
            return watched;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace vd::test
