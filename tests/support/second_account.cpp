/*
 * Makes one throwaway system account per test program and lets tests act as it or hand files to
 * it. SecondAccount creates it on first use and registers its removal for the program's exit; the
 * calls after that return the same object. WhyNoSecondAccount should be asked first, since without
 * root or the tools the creation throws.
 */
#include "tests/support/second_account.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

namespace vd::test {

namespace fs = std::filesystem;

namespace {

// Runs a tool of the system quietly; its exit status.
int RunTool(const std::vector<std::string>& args) {
    RunOptions options;
    options.args.assign(args.begin() + 1, args.end());
    return Run(args.front(), options).exitCode;
}

// useradd and userdel lock the password files; another program's run may
// hold them for a moment.
bool Retried(const std::vector<std::string>& args) {
    // Up to 50 tries with 200 ms between them, so a lasting failure takes at least ten seconds to
    // report. Whatever made the tool fail, it is tried again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (RunTool(args) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

std::optional<Account> made;
std::once_flag making;

void RemoveAccount() {
    if (made) Retried({"/usr/sbin/userdel", made->name});
}

}  // namespace

std::string WhyNoSecondAccount() {
    if (geteuid() != 0) return "needs root to make a second account";
    if (access("/usr/sbin/useradd", X_OK) != 0 || access("/usr/sbin/userdel", X_OK) != 0)
        return "needs useradd and userdel (package passwd)";
    return {};
}

const Account& SecondAccount() {
    // If the lambda throws, the flag stays unset and the next call tries again; made is filled
    // only once the account has been looked up.
    std::call_once(making, [] {
        std::random_device random;
        char name[32];
        // Process 1234567 gives "vdt234567" and four hex digits, at most 13 characters.
        std::snprintf(name, sizeof name, "vdt%d%04x", static_cast<int>(getpid()) % 1000000, random() & 0xFFFF);
        if (!Retried({"/usr/sbin/useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
                      "--shell", "/usr/sbin/nologin", name}))
            throw std::runtime_error(std::string("useradd ") + name + " failed");
        passwd* entry = getpwnam(name);
        if (entry == nullptr) throw std::runtime_error(std::string("no account ") + name + " after useradd");
        made = Account{name, entry->pw_uid, entry->pw_gid};
        std::atexit(RemoveAccount);
    });
    return *made;
}

bool AsAccount(const Account& account, const std::function<bool()>& step) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Groups and gid go first, because after setuid the process may no longer change them.
        if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0) _exit(125);
        // _exit skips the exit handlers inherited from the parent; a plain exit would run
        // RemoveAccount in the child.
        _exit(step() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void GiveTo(const fs::path& dir, const Account& account) {
    // lchown changes a symbolic link itself, not the file it points to.
    if (lchown(dir.c_str(), account.uid, account.gid) != 0) throw std::runtime_error("cannot give " + dir.string() + " away");
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (lchown(entry.path().c_str(), account.uid, account.gid) != 0)
            throw std::runtime_error("cannot give " + entry.path().string() + " away");
}

}  // namespace vd::test
