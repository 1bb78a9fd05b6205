#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/host_path.h"

namespace vd {

// Told of each step of a walk: the directory it is in (a descriptor that
// may be O_PATH, or AT_FDCWD; dir is its path as walked, through links),
// the name looked up there, and the entry found (none when it is missing).
// A walk that starts again (a directory changed under it) says so first.
class WayWatcher {
public:
    virtual ~WayWatcher() = default;
    virtual void Restart() = 0;
    virtual void Step(int dirFd, const std::filesystem::path& dir, const std::string& name, const struct stat* entry) = 0;
};

// What a symbolic link as the last component of a path stands for.
enum class FinalLink {
    Follow,  // the file it leads to (reading, writing)
    Keep,    // the link itself (a name to rename, or to clear for a new file)
};

// Where a path leads, found one component at a time from an open
// directory (the current one, or the host's root for an absolute path):
// each directory on the way is opened relative to the one before without
// following links (O_PATH | O_NOFOLLOW), so a directory swapped for a link
// after it was looked at changes nothing, and the last component is then
// used relative to the directory held open. A symbolic link anywhere on
// the way is followed only when it belongs to root or to the user running
// the program; anyone else's stops the program with kAccessDenied naming
// the link and its owner. A component that does not exist as spelled is
// matched regardless of letter case (files copied from DOS); the targets
// of links are taken as written. The links of /proc (the kernel's own,
// which lead to open files rather than to paths) are followed by the
// kernel: no one else makes them, and those the rule lets through lead to
// what the process itself, or root, holds.
class Place {
public:
    // op is the operation reported when the way cannot be found; watcher,
    // when given, is told of every step.
    static Place Find(FileSystem& fs, const DosPath& path, FileOp op, FinalLink final = FinalLink::Follow,
                      WayWatcher* watcher = nullptr);

    // The same, or nothing when the way cannot be found (its own open
    // reports that, in its turn); someone else's link on the way still
    // stops the program.
    static std::optional<Place> TryFind(FileSystem& fs, const DosPath& path, FileOp op);

    Place(Place&&) noexcept = default;
    Place& operator=(Place&&) noexcept = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    // The directory holding the entry: opened O_PATH, or AT_FDCWD for the
    // current directory itself (which no one can swap, and which costs no
    // descriptor).
    int dirFd() const { return dir_.valid() ? dir_.get() : AT_FDCWD; }
    const std::string& name() const { return name_; }
    const DosPath& path() const { return path_; }  // as asked for
    // The host path as named (in the letter case found), for messages
    // about the file.
    const std::filesystem::path& shown() const { return shown_; }
    // The same, or where a link as the last component led.
    const std::filesystem::path& where() const { return where_; }
    bool exists() const { return exists_; }
    // lstat(2) of the entry (stat(2) of what a kernel's own link leads
    // to); valid when exists()
    const struct stat& status() const { return status_; }
    // The entry is a link of the kernel's own (/proc/self/fd/N, reached
    // through /dev/stdout, say): what it leads to has no path to walk, and
    // it is opened through the link.
    bool throughKernelLink() const { return kernelLink_; }
    FileSystem& fileSystem() const { return *fs_; }

    // Opens the entry itself (O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC added):
    // a link that appeared since the look gives ELOOP, a named pipe never
    // waits. -1 with errno on failure.
    [[nodiscard]] int OpenEntry(int flags, mode_t mode = 0666) const;
    // Looks at the entry again; false (and errno) when that fails.
    [[nodiscard]] bool Refresh();
    // The same entry in the same directory (a handle of its own on it, not
    // a walk by name), looked at afresh: for a run that goes on from a
    // place it found once.
    Place Again() const;
    // The error for errno err met on the entry by op, naming it at host.
    DosError Error(FileOp op, int err, const std::filesystem::path& host) const;

private:
    Place(FileSystem& fs, const DosPath& path) : fs_(&fs), path_(path), dir_(fs, -1) {}

    FileSystem* fs_;
    DosPath path_;
    Descriptor dir_;
    std::string name_;
    std::filesystem::path shown_;
    std::filesystem::path where_;
    bool exists_ = false;
    bool kernelLink_ = false;
    struct stat status_ {};

    friend class PathWalk;
};

// What stops a program at someone else's symbolic link: a DosError
// (kAccessDenied) that no look for a file that may be missing swallows.
class LinkRefused : public DosError {
public:
    explicit LinkRefused(DosError error) : DosError(std::move(error)) {}
};

// Throws LinkRefused for the link at (link: its own lstat) unless it
// belongs to root or to the user running the program.
void ThrowIfNotTrusted(const struct stat& link, FileOp op, const DosPath& at);

// "a named pipe", "a device", ... for a file that is not a regular file.
std::string KindOfFile(mode_t mode);
// Why something that is not a regular file is refused: "Is a directory",
// "it is a named pipe, not a file", ...
std::string NotAFileReason(mode_t mode);
// The host's reason for errno err met on name in dirFd; a refused
// permission also names the owner of the file (of the directory, when the
// file is not there) and the user the program runs as.
std::string ReasonFor(FileSystem& fs, int dirFd, const std::string& name, int err);

}  // namespace vd
