#pragma once

// How the history words a failure for the sysop: what could not be done,
// the file as named and where it is on the host, why (in words, with the
// owner and the user running where a permission is refused), and what that
// leaves.
//
//   History: cannot store the new calls in VARDO.DB (/srv/bbs/EZY/VARDO.DB): the disk is full
//   It is as it was; a later run stores the calls that the BBS's logs still hold.

#include <chrono>
#include <filesystem>
#include <string>

#include "generator/history/sqlite_database.h"
#include "platform/file_system.h"
#include "platform/host_path.h"

namespace vd {

// The exit code of a run whose history could not be brought up to date
// (or read, or forgotten in); everything else the run does is done.
inline constexpr int kExitHistory = 74;

struct HistoryFailure {
    std::string message;  // lines, UTF-8, without the last line end
    int exitCode = kExitHistory;
};

class HistoryFailures {
public:
    HistoryFailures(FileSystem& fs, const DosPath& file, std::chrono::milliseconds busyWait)
        : fs_(fs), file_(file), busyWait_(busyWait) {}

    // Where the file was found: its directory (held open) and name there,
    // and its host path. Until then the path as given is named.
    void FoundAt(int dirFd, std::string name, std::filesystem::path where);

    // "History: cannot <doing> <file>: <reason>", then `left`.
    HistoryFailure Failed(const std::string& doing, const std::string& reason, const std::string& left) const;

    // Why SQLite failed, in words.
    std::string Reason(const SqlError& error) const;

private:
    std::string Waited() const;
    std::string SystemReason(int err) const;
    std::string ReadOnly(int code) const;

    FileSystem& fs_;
    const DosPath& file_;
    std::chrono::milliseconds busyWait_;
    std::optional<int> dirFd_;
    std::string name_;
    std::filesystem::path where_;
};

}  // namespace vd
