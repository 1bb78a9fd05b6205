#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vd {

namespace {

// How often a look and an open meet a name that changed in between before
// the change is reported instead of followed.
constexpr int kRounds = 3;

mode_t CurrentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// An access control list would not pass to a new file by owner and mode
// alone. A question the file system cannot answer is reported, not taken
// for "none".
bool HasAccessControlList(FileSystem& fs, int fd, const Place& place) {
    if (fs.AttributeSize(fd, "system.posix_acl_access") >= 0) return true;
    if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP) return false;
    throw place.Error(FileOp::Create, errno, place.where());
}

// The rename (or removal) in dirFd reaches the disk.
void FlushDirectory(FileSystem& fs, int dirFd, const DosPath& path) {
    Descriptor dir(fs, fs.OpenAt(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    int err = 0;
    if (!dir.valid()) err = errno;
    else if (fs.Flush(dir.get()) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    if (err != 0) throw DosError::FromErrno(FileOp::Flush, path, err, std::string(std::strerror(err)) + " (flushing its directory)");
}

// The whole of text over what file holds, cut to its length, on the disk.
void WriteOver(HostFile& file, std::string_view text) {
    file.Write(text);
    if (file.fileSystem().Truncate(file.fd(), static_cast<off_t>(text.size())) != 0)
        throw DosError::FromErrno(FileOp::Write, file.path(), errno);
    file.Flush();
}

}  // namespace

bool LinkedByItsOwner(FileSystem& fs, const Place& place, const struct stat& file) {
    struct stat dir;
    if (fs.StatusAt(place.dirFd(), ".", dir, 0) != 0) throw place.Error(FileOp::Create, errno, place.where());
    return (dir.st_uid == file.st_uid || dir.st_uid == 0) && (dir.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool AlreadyHolds(const Place& place, std::string_view text) {
    if (!place.exists() || place.throughKernelLink()) return false;
    const struct stat& look = place.status();
    if (!S_ISREG(look.st_mode) || (look.st_mode & (S_ISUID | S_ISGID)) != 0 ||
        look.st_size != static_cast<off_t>(text.size()))
        return false;
    FileSystem& fs = place.fileSystem();
    if (look.st_nlink > 1 && !LinkedByItsOwner(fs, place, look)) return false;
    Descriptor fd(fs, place.OpenEntry(O_RDWR));
    struct stat opened;
    if (!fd.valid() || fs.Status(fd.get(), opened) != 0 || !SameFile(opened, look) || opened.st_size != look.st_size)
        return false;
    char buffer[16384];
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = fs.ReadAt(fd.get(), buffer, std::min(sizeof buffer, text.size() - at), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || std::memcmp(buffer, text.data() + at, static_cast<size_t>(n)) != 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

void WriteUnlessSame(FileSystem& fs, const DosPath& target, std::string_view text, ReplacingFile::Durability durability) {
    Place place = Place::Find(fs, target, FileOp::Create);
    if (AlreadyHolds(place, text)) return;
    ReplacingFile file(std::move(place));
    file.Write(text);
    file.Commit(durability);
}

ReplacingFile::ReplacingFile(FileSystem& fs, const DosPath& target, int64_t largestCopy)
    : ReplacingFile(Place::Find(fs, target, FileOp::Create), largestCopy) {}

ReplacingFile::ReplacingFile(Place place, int64_t largestCopy)
    : fs_(place.fileSystem()),
      target_(place.path()),
      place_(std::move(place)),
      file_(HostFile::Adopt(fs_, target_, -1)) {
    // A copy set aside here was there since the run's own first look,
    // which named it.
    (void)RecoverInterruptedWrite(place_, largestCopy);
    if (!place_.Refresh() && errno != ENOENT) throw place_.Error(FileOp::Create, errno, place_.where());
    Prepare();
}

ReplacingFile::ReplacingFile(Place place, LeftoversFinished)
    : fs_(place.fileSystem()),
      target_(place.path()),
      place_(std::move(place)),
      file_(HostFile::Adopt(fs_, target_, -1)) {
    Prepare();
}

void ReplacingFile::PrepareNewFile() {
    const DosPath at{target_.dosName, place_.where()};
    int fd = CreateTemp(place_, tempName_);
    if (fd < 0) {
        const int err = errno;
        throw DosError::FromErrno(FileOp::Create, at, err, ReasonFor(fs_, place_.dirFd(), "", err));
    }
    file_ = HostFile::Adopt(fs_, at, fd);
    if (fs_.ChangeMode(fd, 0666 & ~CurrentUmask()) != 0) throw DosError::FromErrno(FileOp::Create, at, errno);
    GiveToDirectoryOwner(fs_, place_.dirFd(), fd, at);
}

void ReplacingFile::Prepare() {
    // A few rounds, for a name that changes between the look and the open
    // (a link put there is caught by O_NOFOLLOW, and then looked at).
    for (int round = 0;; ++round) {
        if (round > 0) place_ = Place::Find(fs_, target_, FileOp::Create);
        const DosPath at{target_.dosName, place_.where()};
        if (!place_.exists()) {
            PrepareNewFile();
            return;
        }
        const struct stat& look = place_.status();
        if (S_ISDIR(look.st_mode)) throw DosError::WithCode(FileOp::Create, at, kAccessDenied, NotAFileReason(look.st_mode));
        // A hard link that anyone but the owner could have made: the name
        // gets a file of its own; the linked file is never opened.
        if (S_ISREG(look.st_mode) && look.st_nlink > 1 && !place_.throughKernelLink() &&
            !LinkedByItsOwner(fs_, place_, look)) {
            PrepareNewFile();
            return;
        }

        // Opened for writing now, so that a file we may not write fails
        // as creating it would, whichever way it is written afterwards.
        int fd = place_.OpenEntry(O_WRONLY);
        if (fd < 0) {
            if (errno == ELOOP && round + 1 < kRounds) continue;
            throw place_.Error(FileOp::Create, errno, at.host);
        }
        HostFile existing = HostFile::Adopt(fs_, at, fd);
        struct stat old;
        if (fs_.Status(fd, old) != 0) throw place_.Error(FileOp::Create, errno, at.host);
        if (!SameFile(old, look) && round + 1 < kRounds) continue;  // replaced between the look and the open
        if (!S_ISREG(old.st_mode)) {
            // A device, named pipe or socket keeps its way of waiting: a
            // reader that takes nothing is given up after a while.
            special_ = inPlace_ = true;
            file_ = std::move(existing);
            return;
        }
        ClearNonBlocking(place_, fd, FileOp::Create);
        if (old.st_nlink == 1 && !place_.throughKernelLink() && !HasAccessControlList(fs_, fd, place_)) {
            int tempFd = CreateTemp(place_, tempName_);
            if (tempFd < 0) {
                const int err = errno;
                // A directory we may not write: the file itself still can be.
                if (err != EACCES && err != EPERM && err != EROFS)
                    throw DosError::FromErrno(FileOp::Create, at, err, ReasonFor(fs_, place_.dirFd(), "", err));
            } else {
                HostFile temp = HostFile::Adopt(fs_, DosPath{target_.dosName, place_.where().parent_path() / tempName_}, tempFd);
                struct stat made;
                // The new file takes the old one's owner, group and permission
                // bits, never its set-user-ID or set-group-ID bits; the owner
                // first, as a change of owner clears the mode's special bits.
                bool same = fs_.Status(tempFd, made) == 0 &&
                            ((made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
                             fs_.ChangeOwner(tempFd, old.st_uid, old.st_gid) == 0) &&
                            fs_.ChangeMode(tempFd, old.st_mode & 0777) == 0;
                if (same) {
                    file_ = std::move(temp);
                    return;
                }
                temp = HostFile::Adopt(fs_, target_, -1);
                (void)fs_.UnlinkAt(place_.dirFd(), tempName_.c_str(), 0);
                tempName_.clear();
            }
        }
        inPlace_ = true;
        file_ = std::move(existing);
        return;
    }
}

ReplacingFile::~ReplacingFile() {
    if (!committed_ && !tempName_.empty()) (void)fs_.UnlinkAt(place_.dirFd(), tempName_.c_str(), 0);
}

void ReplacingFile::Write(std::string_view bytes) {
    // In place, nothing is touched before Commit: the old file stays
    // whole for as long as the new text is being made.
    if (inPlace_) pending_.append(bytes);
    else file_.Write(bytes);
}

void ReplacingFile::StartWriteback() {
    // Only a head start: the flush in Commit reports what fails.
    if (!inPlace_) (void)fs_.StartWriteback(file_.fd());
}

void ReplacingFile::CommitInPlace() {
    struct stat st;
    if (fs_.Status(file_.fd(), st) != 0) throw place_.Error(FileOp::Write, errno, file_.path().host);
    // What a write by anyone but root does anyway: text that others
    // control is never left in a set-ID file.
    if ((st.st_mode & (S_ISUID | S_ISGID)) != 0 && fs_.ChangeMode(file_.fd(), st.st_mode & 0777) != 0)
        throw place_.Error(FileOp::Write, errno, file_.path().host);

    // The complete new text beside the file first, under a name that names
    // it: from here on a kill leaves something the next run can finish.
    std::optional<HostFile> copy;
    const std::string copyName = CopyName(place_.name());
    // A file reached through a kernel's link has no directory to take one.
    int copyFd = -1;
    if (place_.throughKernelLink()) errno = EACCES;
    else copyFd = CreateTemp(place_, tempName_);
    if (copyFd >= 0) {
        copy.emplace(HostFile::Adopt(fs_, DosPath{target_.dosName, place_.where().parent_path() / copyName}, copyFd));
        GiveToDirectoryOwner(fs_, place_.dirFd(), copyFd, copy->path());
        copy->Write(pending_);
        copy->Flush();
        if (fs_.RenameAt(place_.dirFd(), tempName_.c_str(), place_.dirFd(), copyName.c_str(), 0) != 0)
            throw DosError::FromErrno(FileOp::Rename, copy->path(), errno);
        tempName_.clear();
        FlushDirectory(fs_, place_.dirFd(), copy->path());
    } else if (errno != EACCES && errno != EPERM && errno != EROFS) {
        const int err = errno;
        throw DosError::FromErrno(FileOp::Create, file_.path(), err, ReasonFor(fs_, place_.dirFd(), "", err));
    }
    // (A directory we may not write takes no copy: the file is written
    // over and cut in one go, which never leaves it empty.)

    WriteOver(file_, pending_);
    committed_ = true;
    if (copy) {
        if (fs_.UnlinkAt(place_.dirFd(), copyName.c_str(), 0) != 0)
            throw place_.Error(FileOp::Write, errno, copy->path().host);
        copy->Close();
    }
    file_.Close();
}

void ReplacingFile::Commit(Durability durability) {
    if (special_) {
        file_.Write(pending_);
        file_.Flush();
        committed_ = true;
        file_.Close();
        return;
    }
    if (inPlace_) {
        CommitInPlace();
        return;
    }
    file_.Flush();
    // Renamed while still open, so that its lock keeps a cleaning run off
    // the complete file up to the last moment.
    if (fs_.RenameAt(place_.dirFd(), tempName_.c_str(), place_.dirFd(), place_.name().c_str(), 0) != 0) {
        const int err = errno;
        throw DosError::FromErrno(FileOp::Rename, DosPath{target_.dosName, place_.where()}, err,
                                  ReasonFor(fs_, place_.dirFd(), place_.name(), err));
    }
    committed_ = true;
    file_.Close();
    if (durability == Durability::ContentsAndName) FlushDirectory(fs_, place_.dirFd(), DosPath{target_.dosName, place_.where()});
}

}  // namespace vd
