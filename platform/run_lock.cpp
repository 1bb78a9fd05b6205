#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/program_exit.h"
#include "platform/user_names.h"

namespace vd {

namespace {

constexpr std::string_view kLockPrefix = ".vdlock-";

// A lock file that is not the run's own: never used, and named.
[[noreturn]] void RefuseLockFile(const std::filesystem::path& shown, const struct stat& st) {
    const std::string what = S_ISREG(st.st_mode) ? "a file" : KindOfFile(st.st_mode);
    throw ProgramExit{kAccessDenied,
                      Cp437ToUtf8("\xFE ") + EscapeControls(shown.string()) + ", the run's lock file, is " + what + " of " +
                          AccountName(st.st_uid) + "'s, not a file of " + AccountName(::geteuid()) +
                          "'s, whose rights the run has, so it is not used: remove it; nothing was done.\n",
                      true};
}

}  // namespace

std::string RunLockName(std::string_view config) { return std::string(kLockPrefix) + std::string(config); }

void RunLock::Acquire(std::chrono::milliseconds wait) {
    if (held_ || !config_) return;
    FileSystem& fs = config_->fileSystem();
    const std::string name = RunLockName(config_->name());
    // Where the lock file is, for a message (made only for one).
    auto shown = [&] {
        std::error_code error;
        std::filesystem::path path = config_->where().parent_path() / name;
        if (path.is_relative()) path = (std::filesystem::current_path(error) / path).lexically_normal();
        return path;
    };

    // Read-only is enough to lock it, and a mode the user narrowed still opens.
    Descriptor lock(fs, fs.OpenAt(config_->dirFd(), name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat st;
    if (!lock.valid()) {
        const int err = errno;
        if (fs.StatusAt(config_->dirFd(), name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)))
            RefuseLockFile(shown(), st);
        if (err == EMFILE || err == ENFILE) throw DosError::FromErrno(FileOp::Open, DosPath{name, shown()}, err);
        return;  // a directory we may not write, a read-only file system: no lock to be had
    }
    if (fs.Status(lock.get(), st) != 0) {
        const int err = errno;
        throw DosError::FromErrno(FileOp::Open, DosPath{name, shown()}, err);
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) RefuseLockFile(shown(), st);
    // Only its owner is ever to open it.
    if ((st.st_mode & 077) != 0) (void)fs.ChangeMode(lock.get(), st.st_mode & 0700);

    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (fs.Lock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            held_.emplace(std::move(lock));
            return;
        }
        // Without locks (some network file systems) nobody else takes one.
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    throw ProgramExit{kExitBusy,
                      Cp437ToUtf8("\xFE ") + EscapeControls(config_->where().string()) +
                          " is in use by another run of vardo, vdconfig or vdconv; waited " + std::to_string(seconds) +
                          (seconds == 1 ? " second" : " seconds") + ", nothing was done.\n",
                      true};
}

}  // namespace vd
