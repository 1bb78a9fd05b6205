/*
 * Words the failures of the history database for the sysop. Reason chooses by SQLite's primary
 * code and turns to SystemReason for an errno or to ReadOnly for a refused write; Failed puts the
 * result into the full message. Before FoundAt is called there is no directory to examine, so
 * reasons stay general.
 */
#include "generator/history/history_failure.h"

#include <fcntl.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_error.h"
#include "platform/path_walk.h"

namespace vd {

// The descriptor is only borrowed: nothing here closes it, and it must stay open as long as
// reasons are asked for.
void HistoryFailures::FoundAt(int dirFd, std::string name, std::filesystem::path where) {
    dirFd_ = dirFd;
    name_ = std::move(name);
    where_ = std::move(where);
}

HistoryFailure HistoryFailures::Failed(const std::string& doing, const std::string& reason, const std::string& left) const {
    std::filesystem::path where = where_.empty() ? file_.host : where_;
    std::error_code ec;
    // The error_code form keeps a failure here from throwing while another is being reported.
    if (where.is_relative()) where = std::filesystem::absolute(where, ec);
    std::string named = EscapeControls(file_.dosName);
    if (where.string() != file_.dosName) named += " (" + EscapeControls(where.string()) + ")";
    return {"History: cannot " + doing + " " + named + ": " + EscapeControls(reason) + "\n" + left};
}

std::string HistoryFailures::Reason(const SqlError& e) const {
    const int err = e.systemErrno();
    switch (e.primary()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another program kept it locked for more than " + Waited() +
               " (a reader such as sqlite3 or a dashboard, or another vardo)";
    case SQLITE_FULL:
        // SQLite's "full" can also stem from a file size limit or a quota, where freeing disk
        // space would not help.
        return err == EFBIG || err == EDQUOT ? SystemReason(err) : "the disk is full";
    case SQLITE_READONLY:
        return ReadOnly(e.code());
    case SQLITE_NOTADB:
        return "it is not an SQLite database";
    case SQLITE_CORRUPT:
        return std::string("it is damaged (") + e.what() + ")";
    case SQLITE_IOERR:
        if (err == ENOSPC) return "the disk is full";
        // An errno of 0 means the system gave no cause, so SQLite's own text is used.
        return err ? "the system could not read or write it: " + SystemReason(err) : std::string(e.what());
    case SQLITE_CANTOPEN:
        return err ? SystemReason(err) : std::string(e.what());
    case SQLITE_NOMEM:
        return "out of memory";
    default:
        return e.what();
    }
}

std::string HistoryFailures::Waited() const {
    const auto ms = busyWait_.count();
    // 2000 reads "2 seconds", but 1500 stays "1500 ms" and is not rounded.
    if (ms % 1000 != 0) return std::to_string(ms) + " ms";
    return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

std::string HistoryFailures::SystemReason(int err) const {
    return dirFd_ ? ReasonFor(fs_, *dirFd_, name_, err) : std::string(std::strerror(err));
}

// SQLite says only that it may not write; the open for writing it tried
// says why, with the owner and the user running.
std::string HistoryFailures::ReadOnly(int code) const {
    if (!dirFd_) return "it may not be written";
    if (code == SQLITE_READONLY_DIRECTORY) {
        // A journal beside the database is how SQLite keeps a write undoable.
        struct statvfs volume {};
        // No open is tried in this case, so the errno to explain is chosen from the mount's flags.
        const bool mountedReadOnly = fstatvfs(*dirFd_, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
        return "no journal can be made in its directory: " + ReasonFor(fs_, *dirFd_, "", mountedReadOnly ? EROFS : EACCES);
    }
    // Opened only to learn the errno: without O_CREAT or O_TRUNC the file is left as it is, and
    // O_NONBLOCK avoids waiting on a pipe.
    const int fd = fs_.OpenAt(*dirFd_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    const int err = fd < 0 ? errno : 0;
    if (fd >= 0) (void)fs_.Close(fd);
    const std::string why = err ? ReasonFor(fs_, *dirFd_, name_, err) : std::string("it was opened for reading only");
    if (code == SQLITE_READONLY_ROLLBACK) return "a write that was cut short must be undone first, and it may not be written: " + why;
    return "it may not be written: " + why;
}

}  // namespace vd
