#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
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

class DirectoryHandles;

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
//
// The directories on the way are first asked of the kernel in one call
// that follows no link at all (openat2 with RESOLVE_NO_SYMLINKS): where
// every one of them exists as spelled and none is a link, that is the very
// directory the walk would reach, in one call instead of two for each.
// Anything else (a link on the way, a name in another letter case, /proc,
// a kernel without openat2, any failure) is walked one component at a
// time as above, which also gives every error its words. A walk that is
// watched (WayWatcher) is always walked a component at a time.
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

    // The same, from the deepest directory on the way that handles holds
    // already (see DirectoryHandles); the directories walked to are kept
    // there for the paths after it.
    static Place Find(DirectoryHandles& handles, const DosPath& path, FileOp op, FinalLink final = FinalLink::Follow);
    static std::optional<Place> TryFind(DirectoryHandles& handles, const DosPath& path, FileOp op);

    Place(Place&&) noexcept = default;
    Place& operator=(Place&&) noexcept = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    // The directory holding the entry: opened O_PATH, or AT_FDCWD for the
    // current directory itself (which no one can swap, and which costs no
    // descriptor). Places in one directory may share its handle.
    int dirFd() const { return dir_ ? dir_->get() : AT_FDCWD; }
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
    // The same entry in the same directory (the directory's handle, not a
    // walk by name), looked at afresh: for a run that goes on from a place
    // it found once.
    Place Again() const;
    // The error for errno err met on the entry by op, naming it at host.
    DosError Error(FileOp op, int err, const std::filesystem::path& host) const;

private:
    Place(FileSystem& fs, const DosPath& path) : fs_(&fs), path_(path) {}

    FileSystem* fs_;
    DosPath path_;
    std::shared_ptr<const Descriptor> dir_;  // none: the current directory
    std::string name_;
    std::filesystem::path shown_;
    std::filesystem::path where_;
    bool exists_ = false;
    bool kernelLink_ = false;
    struct stat status_ {};

    friend class PathWalk;
};

// The directories one run has walked to, each held open under the path
// that named it (the components before the last, as spelled), so that the
// paths of a run that share directories (the user base's two files, the
// bulletins' directory, the logs') walk each directory once: a later path
// goes on from the deepest one held. A directory held is the one the walk
// judged when it was first reached, whatever is renamed there afterwards,
// as the run's other handles are. Only walks that no one watches use it.
class DirectoryHandles {
public:
    explicit DirectoryHandles(FileSystem& fs) : fs_(fs) {}
    DirectoryHandles(const DirectoryHandles&) = delete;
    DirectoryHandles& operator=(const DirectoryHandles&) = delete;

    FileSystem& fileSystem() const { return fs_; }
    // Directories held (for tests).
    size_t size() const { return held_.size(); }

private:
    friend class PathWalk;

    // A walk's state at a directory: its handle, the path as named up to
    // it (in the letter case found), as walked (through links), and the
    // links followed on the way.
    struct Held {
        std::shared_ptr<const Descriptor> dir;
        std::string named;
        std::string here;
        int links = 0;
    };

    FileSystem& fs_;
    std::map<std::string, Held> held_;  // by the spelled components, "/" first for an absolute path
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
