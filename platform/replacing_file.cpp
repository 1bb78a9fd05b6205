#include "platform/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vd {

namespace fs = std::filesystem;

namespace {

fs::path FollowLinks(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

// A descriptor closed with its owner.
struct FileHandle {
    int fd = -1;
    explicit FileHandle(int descriptor) : fd(descriptor) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
    int Release() { return std::exchange(fd, -1); }
};

mode_t CurrentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// One of our temporaries for the target named target: the prefix, the
// name, "-" and the six letters or digits mkostemp chose.
bool IsTempFor(std::string_view entry, std::string_view target) {
    const std::string head = std::string(ReplacingFile::kTempPrefix) + std::string(target) + "-";
    if (entry.size() != head.size() + 6 || !entry.starts_with(head)) return false;
    for (char c : entry.substr(head.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// Removes what killed runs left of their temporaries for this target. A
// run holds an exclusive lock on its temporary from creating it to its
// end, and the system drops the locks of a process however it ends, so a
// temporary we can lock has no writer any more. One we cannot open or lock
// belongs to a live run (or to another user) and stays.
void RemoveStaleTemps(const fs::path& dir, const std::string& target) {
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) return;
    const int dirFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTempFor(entry->d_name, target)) continue;
        FileHandle temp(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held, named;
        if (temp.fd < 0 || ::fstat(temp.fd, &held) != 0 || !S_ISREG(held.st_mode)) continue;
        if (::flock(temp.fd, LOCK_EX | LOCK_NB) != 0) continue;
        // Still the file we locked under that name: remove it.
        if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

HostFile CreateTemp(const DosPath& target, const fs::path& finalHost, fs::path& tempHost) {
    fs::path dir = finalHost.parent_path();
    if (dir.empty()) dir = ".";
    RemoveStaleTemps(dir, finalHost.filename().string());
    for (;;) {
        std::string pattern =
            (dir / (std::string(ReplacingFile::kTempPrefix) + finalHost.filename().string() + "-XXXXXX")).string();
        FileHandle created(mkostemp(pattern.data(), O_CLOEXEC));
        if (created.fd < 0) {
            int err = errno;
            // The file itself may be writable: say where the new one goes.
            std::string reason = std::strerror(err);
            if (err == EACCES || err == EPERM || err == EROFS) reason += " (its new version is written in " + dir.string() + " first)";
            throw DosError(DosCodeForOpenOf(DosPath{target.dosName, finalHost}, err), FileOp::Create, target.dosName,
                           finalHost.string(), reason);
        }
        // Locked before anything is written. A run cleaning up may have
        // taken it for a leftover in the moment before the lock: then it is
        // gone, and we make another. Without locks (some network file
        // systems) nobody removes it either.
        struct stat st;
        if (::flock(created.fd, LOCK_EX) == 0 && ::fstat(created.fd, &st) == 0 && st.st_nlink == 0) continue;
        tempHost = pattern;
        return HostFile::Adopt(DosPath{target.dosName, tempHost}, created.Release());
    }
}

}  // namespace

ReplacingFile::ReplacingFile(const DosPath& target)
    : target_(target),
      finalHost_(FollowLinks(target.host)),
      temp_(CreateTemp(target, finalHost_, tempHost_)) {
    struct stat st;
    if (::stat(finalHost_.c_str(), &st) == 0) {
        // An existing directory, or a file we may not write, fails now as
        // creating it would, instead of being silently replaced.
        if (S_ISDIR(st.st_mode)) {
            ::unlink(tempHost_.c_str());
            throw DosError(kAccessDenied, FileOp::Create, target.dosName, finalHost_.string(), "Is a directory");
        }
        try {
            HostFile::OpenForWriting(DosPath{target.dosName, finalHost_});
        } catch (const DosError& error) {
            ::unlink(tempHost_.c_str());
            throw DosError(error.code(), FileOp::Create, error.dosName(), error.hostPath(), error.reason());
        }
    }
}

ReplacingFile::~ReplacingFile() {
    if (!committed_) ::unlink(tempHost_.c_str());
}

void ReplacingFile::Commit(Durability durability) {
    struct stat st;
    mode_t mode = ::stat(finalHost_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (fchmod(temp_.fd(), mode) != 0) {
        int err = errno;
        throw DosError(kAccessDenied, FileOp::Close, target_.dosName, tempHost_.string(), std::strerror(err));
    }
    temp_.Flush();
    // Renamed while still open, so that its lock keeps a cleaning run off
    // the complete file up to the last moment.
    if (::rename(tempHost_.c_str(), finalHost_.c_str()) != 0) {
        int err = errno;
        throw DosError(DosCodeForRename(err), FileOp::Rename, target_.dosName, finalHost_.string(), std::strerror(err));
    }
    committed_ = true;
    temp_.Close();
    if (durability == Durability::Contents) return;
    // The rename itself reaches the disk with the directory.
    int dirFd = ::open(finalHost_.parent_path().empty() ? "." : finalHost_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace vd
