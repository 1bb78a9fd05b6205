#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vd::test {

using Bytes = std::string;  // raw file contents; std::string keeps gtest output readable

// A fresh directory under the system's temporary directory, removed again
// (with everything in it) when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The current directory for as long as the object lives, as a program
// run in dir has it; the previous one comes back afterwards.
class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& dir);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path old_;
};

struct RunResult {
    int exitCode = -1;   // exit status, or 128 + signal number when killed
    std::string out;     // standard output
    std::string err;     // standard error
};

// Where a program's standard output goes.
enum class StandardOutput {
    Captured,    // into RunResult::out
    BrokenPipe,  // a pipe whose reader is gone before the start: every write fails (EPIPE, SIGPIPE)
    Closed,      // no standard output at all (as after `>&-`)
};

// A user and group a program can be run as.
struct RunAs {
    uid_t uid = 0;
    gid_t gid = 0;
};

struct RunOptions {
    std::filesystem::path cwd;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;  // added to (or replacing) the inherited environment
    std::string input;                       // fed to standard input
    long fileSizeLimit = -1;                 // RLIMIT_FSIZE in bytes, -1 for none
    long openFilesLimit = -1;                // RLIMIT_NOFILE, -1 for none
    bool unprivileged = false;               // when run as root, run the program as user nobody,
                                             // so that permission tests mean something under CI
    std::optional<RunAs> runAs;              // when run as root, run the program as this user (no other groups)
    StandardOutput standardOutput = StandardOutput::Captured;
};

// Path of one of the built programs (vardo, vdconfig, vdconv, tools): in
// the build's own directory, or in VD_TEST_BIN_DIR when that is set (to run
// the tests against programs built elsewhere, such as an earlier release's).
std::filesystem::path ProgramPath(const std::string& name);
// Path inside the source tree, for checked-in fixtures.
std::filesystem::path SourcePath(const std::string& relative);

RunResult Run(const std::string& program, const RunOptions& options);

Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& contents);

// The lock file that every run working with a board makes beside its
// VARDO.CFG and leaves there ("VARDO.CFG" is the configuration's name as
// found; RunLockName, platform/run_lock.h).
inline const std::string kRunLockPrefix = ".vdlock-";
inline const std::string kRunLockFile = kRunLockPrefix + "VARDO.CFG";

// What a directory holds, for "nothing else changed": each entry by its
// path relative to the directory, a file by its contents, a directory as
// kDirectoryEntry, anything else (a named pipe, never opened) as
// kSpecialEntry; the runs' lock files (kRunLockPrefix), which stay once
// made, are left out. A directory that does not exist holds nothing.
using DirSnapshot = std::map<std::string, Bytes>;
inline const Bytes kDirectoryEntry = "<dir>";
inline const Bytes kSpecialEntry = "<special>";
struct SnapshotOptions {
    bool recursive = true;       // false: the directory's own entries only
    bool reclaimRights = false;  // first give the owner back the rights a test took away
};
DirSnapshot Snapshot(const std::filesystem::path& dir, SnapshotOptions options = {});

// Opens a directory (and the temporary directory above it) to every user,
// for tests that run a program unprivileged.
void ShareWithEveryone(const std::filesystem::path& dir);
// Lets every user into a directory (and the temporary directory above it)
// to read it, while its owner alone may write it: a board of root's that
// others may read, over which a root run keeps root's rights.
void LetEveryoneIn(const std::filesystem::path& dir);

}  // namespace vd::test
