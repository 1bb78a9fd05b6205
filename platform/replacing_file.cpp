#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace vd {

namespace {

// A descriptor closed with its owner.
struct FileHandle {
    FileSystem& fs;
    int fd = -1;
    FileHandle(FileSystem& fileSystem, int descriptor) : fs(fileSystem), fd(descriptor) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd >= 0) fs.Close(fd);
    }
    int Release() { return std::exchange(fd, -1); }
};

mode_t CurrentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// One of our temporaries for the target named target: the prefix, the
// name, "-" and six letters or digits.
bool IsTempFor(std::string_view entry, std::string_view target) {
    const std::string head = std::string(ReplacingFile::kTempPrefix) + std::string(target) + "-";
    if (entry.size() != head.size() + 6 || !entry.starts_with(head)) return false;
    for (char c : entry.substr(head.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

std::string RandomSuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Only unique names matter here, not secret ones: O_EXCL refuses a taken one.
        static std::mt19937 fallback(std::random_device{}());
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(fallback());
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
    return suffix;
}

// Removes what killed runs left of their temporaries for this target. A
// run holds an exclusive lock on its temporary from creating it to its
// end, and the system drops the locks of a process however it ends, so a
// temporary we can lock has no writer any more. One we cannot open or lock
// belongs to a live run (or to another user) and stays.
void RemoveStaleTemps(FileSystem& fs, int dirFd, const std::string& target) {
    std::vector<std::string> entries;
    if (fs.List(dirFd, entries) != 0) return;
    for (const std::string& entry : entries) {
        if (!IsTempFor(entry, target)) continue;
        FileHandle temp(fs, fs.OpenAt(dirFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
        struct stat held, named;
        if (temp.fd < 0 || fs.Status(temp.fd, held) != 0 || !S_ISREG(held.st_mode)) continue;
        if (fs.Lock(temp.fd, LOCK_EX | LOCK_NB) != 0) continue;
        // Still the file we locked under that name: remove it.
        if (fs.StatusAt(dirFd, entry.c_str(), named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            ::unlinkat(dirFd, entry.c_str(), 0);
    }
}

// Makes and locks a new temporary beside the target. -1 with errno when
// the directory refuses it.
int CreateTemp(const WritePlace& place, std::string& tempName) {
    FileSystem& fs = place.fileSystem();
    RemoveStaleTemps(fs, place.dirFd(), place.name());
    for (;;) {
        tempName = std::string(ReplacingFile::kTempPrefix) + place.name() + "-" + RandomSuffix();
        FileHandle created(fs, fs.OpenAt(place.dirFd(), tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (created.fd < 0) {
            if (errno == EEXIST) continue;
            tempName.clear();
            return -1;
        }
        // Locked before anything is written. A run cleaning up may have
        // taken it for a leftover in the moment before the lock: then it is
        // gone, and we make another. Without locks (some network file
        // systems) nobody removes it either.
        struct stat st;
        if (fs.Lock(created.fd, LOCK_EX) == 0 && fs.Status(created.fd, st) == 0 && st.st_nlink == 0) continue;
        return created.Release();
    }
}

// An access control list would not pass to a new file by owner and mode alone.
bool HasAccessControlList(int fd) { return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0; }

// Whether a second hard link to file can only have been made by its owner
// or root: the name lies in a directory of theirs that no one else may
// write. A link that someone else could have put there (in their own
// directory, or a shared one) might lead to any file of the system, so the
// file is then replaced under the name, never written through.
bool LinkedByItsOwner(FileSystem& fs, int dirFd, const struct stat& file) {
    struct stat dir;
    if (fs.Status(dirFd, dir) != 0) return false;
    return (dir.st_uid == file.st_uid || dir.st_uid == 0) && (dir.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void ClearNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

std::string KindReason(mode_t mode) {
    return S_ISDIR(mode) ? std::string("Is a directory") : "it is " + KindOfFile(mode) + ", not a file";
}

}  // namespace

ReplacingFile::ReplacingFile(FileSystem& fs, const DosPath& target)
    : fs_(fs),
      target_(target),
      place_(WritePlace::Find(fs, target, FileOp::Create)),
      file_(HostFile::Adopt(fs, target, -1)) {
    Prepare();
}

void ReplacingFile::Prepare() {
    // A few rounds, for a name that changes between the look and the open
    // (a link put there is caught by O_NOFOLLOW, and then looked at).
    for (int round = 0;; ++round) {
        if (round > 0) place_ = WritePlace::Find(fs_, target_, FileOp::Create);
        const DosPath at{target_.dosName, place_.host()};
        if (!place_.exists()) {
            int fd = CreateTemp(place_, tempName_);
            if (fd < 0) {
                int err = errno;
                throw DosError(DosCodeForOpenOf(fs_, at, err), FileOp::Create, target_.dosName, at.host.string(),
                               std::strerror(err));
            }
            file_ = HostFile::Adopt(fs_, target_, fd);
            if (::fchmod(fd, 0666 & ~CurrentUmask()) != 0) {
                int err = errno;
                ::unlinkat(place_.dirFd(), tempName_.c_str(), 0);
                throw DosError(kAccessDenied, FileOp::Create, target_.dosName, at.host.string(), std::strerror(err));
            }
            return;
        }
        const mode_t kind = place_.status().st_mode;
        if (S_ISDIR(kind)) throw DosError(kAccessDenied, FileOp::Create, target_.dosName, at.host.string(), KindReason(kind));

        // Opened for writing now, so that a file we may not write fails
        // as creating it would, whichever way it is written afterwards.
        int fd = place_.OpenEntry(O_WRONLY);
        if (fd < 0) {
            int err = errno;
            if (err == ELOOP && round < 3) continue;
            throw DosError(DosCodeForOpenOf(fs_, at, err), FileOp::Create, target_.dosName, at.host.string(), std::strerror(err));
        }
        HostFile existing = HostFile::Adopt(fs_, target_, fd);
        struct stat old;
        if (fs_.Status(fd, old) != 0 || old.st_ino != place_.status().st_ino || old.st_dev != place_.status().st_dev) {
            if (round < 3) continue;  // replaced between the look and the open
        }
        ClearNonBlocking(fd);
        if (S_ISREG(old.st_mode) && (old.st_nlink == 1 || !LinkedByItsOwner(fs_, place_.dirFd(), old)) &&
            !HasAccessControlList(fd)) {
            int tempFd = CreateTemp(place_, tempName_);
            if (tempFd < 0) {
                int err = errno;
                // A directory we may not write: the file itself still can be.
                if (err != EACCES && err != EPERM && err != EROFS)
                    throw DosError(DosCodeForOpenOf(fs_, at, err), FileOp::Create, target_.dosName, at.host.string(),
                                   std::strerror(err));
            } else {
                HostFile temp = HostFile::Adopt(fs_, DosPath{target_.dosName, place_.dir() / tempName_}, tempFd);
                struct stat made;
                // The new file takes the old one's owner, group and permission
                // bits, never its set-user-ID or set-group-ID bits; the owner
                // first, as a change of owner clears the mode's special bits.
                bool same = fs_.Status(tempFd, made) == 0 &&
                            ((made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
                             ::fchown(tempFd, old.st_uid, old.st_gid) == 0) &&
                            ::fchmod(tempFd, old.st_mode & 0777) == 0;
                if (same) {
                    file_ = std::move(temp);
                    return;
                }
                ::unlinkat(place_.dirFd(), tempName_.c_str(), 0);
                tempName_.clear();
            }
        }
        inPlace_ = true;
        file_ = std::move(existing);
        return;
    }
}

ReplacingFile::~ReplacingFile() {
    if (!committed_ && !tempName_.empty()) ::unlinkat(place_.dirFd(), tempName_.c_str(), 0);
}

void ReplacingFile::Write(std::string_view bytes) {
    // In place, nothing is touched before Commit: the old file stays
    // whole for as long as the new text is being made.
    if (inPlace_) pending_.append(bytes);
    else file_.Write(bytes);
}

void ReplacingFile::Commit(Durability durability) {
    if (inPlace_) {
        struct stat st;
        if (fs_.Status(file_.fd(), st) == 0 && S_ISREG(st.st_mode)) {
            // What a write by anyone but root does anyway: text that others
            // control is never left in a set-ID file.
            if ((st.st_mode & (S_ISUID | S_ISGID)) != 0) ::fchmod(file_.fd(), st.st_mode & 0777);
            if (::ftruncate(file_.fd(), 0) != 0) {
                int err = errno;
                throw DosError(DosCodeForWrite(err), FileOp::Write, target_.dosName, target_.host.string(), std::strerror(err));
            }
        }
        file_.Write(pending_);
        file_.Flush();
        committed_ = true;
        file_.Close();
        return;
    }
    file_.Flush();
    // Renamed while still open, so that its lock keeps a cleaning run off
    // the complete file up to the last moment.
    if (fs_.RenameAt(place_.dirFd(), tempName_.c_str(), place_.dirFd(), place_.name().c_str(), 0) != 0) {
        int err = errno;
        throw DosError(DosCodeForRename(err), FileOp::Rename, target_.dosName, place_.host().string(), std::strerror(err));
    }
    committed_ = true;
    file_.Close();
    if (durability == Durability::Contents) return;
    // The rename itself reaches the disk with the directory.
    int dirFd = fs_.OpenAt(place_.dirFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dirFd >= 0) {
        fs_.Flush(dirFd);
        fs_.Close(dirFd);
    }
}

}  // namespace vd
