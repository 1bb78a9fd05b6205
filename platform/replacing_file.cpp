#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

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

std::string CopyName(const std::string& target) { return std::string(ReplacingFile::kCopyPrefix) + target; }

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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// Opens a scratch file of ours in dirFd and locks it without waiting: a
// descriptor, or -1 when it is no regular file, not ours, or held by a
// writer that is still alive (the lock of a killed one went with it).
Descriptor TakeAbandoned(FileSystem& fs, int dirFd, const std::string& entry) {
    Descriptor scratch(fs, fs.OpenAt(dirFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    struct stat held;
    if (!scratch.valid() || fs.Status(scratch.get(), held) != 0 || !S_ISREG(held.st_mode) ||
        fs.Lock(scratch.get(), LOCK_EX | LOCK_NB) != 0)
        return Descriptor(fs, -1);
    // Still the file we locked under that name.
    struct stat named;
    if (fs.StatusAt(dirFd, entry.c_str(), named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, held))
        return Descriptor(fs, -1);
    return scratch;
}

// Removes what killed runs left of their temporaries for this target. A
// run holds an exclusive lock on its temporary from creating it to its
// end, and the system drops the locks of a process however it ends, so a
// temporary we can lock has no writer any more. One we cannot open or lock
// belongs to a live run (or to another user) and stays.
void RemoveStaleTemps(FileSystem& fs, int dirFd, const std::vector<std::string>& entries, const std::string& target) {
    for (const std::string& entry : entries) {
        if (!IsTempFor(entry, target)) continue;
        if (TakeAbandoned(fs, dirFd, entry).valid()) (void)fs.UnlinkAt(dirFd, entry.c_str(), 0);
    }
}

// Makes and locks a new temporary beside the target. -1 with errno when
// the directory refuses it.
int CreateTemp(const Place& place, std::string& tempName) {
    FileSystem& fs = place.fileSystem();
    for (;;) {
        tempName = std::string(ReplacingFile::kTempPrefix) + place.name() + "-" + RandomSuffix();
        Descriptor created(fs, fs.OpenAt(place.dirFd(), tempName.c_str(),
                                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!created.valid()) {
            if (errno == EEXIST) continue;
            const int err = errno;
            tempName.clear();
            errno = err;
            return -1;
        }
        // Locked before anything is written. A run cleaning up may have
        // taken it for a leftover in the moment before the lock: then it is
        // gone, and we make another. Without locks (some network file
        // systems) nobody removes it either.
        struct stat st;
        if (fs.Lock(created.get(), LOCK_EX) == 0 && fs.Status(created.get(), st) == 0 && st.st_nlink == 0) continue;
        return created.Release();
    }
}

// An access control list would not pass to a new file by owner and mode
// alone. A question the file system cannot answer is reported, not taken
// for "none".
bool HasAccessControlList(FileSystem& fs, int fd, const Place& place) {
    if (fs.AttributeSize(fd, "system.posix_acl_access") >= 0) return true;
    if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP) return false;
    throw place.Error(FileOp::Create, errno, place.where());
}

// Whether a second hard link to file can only have been made by its owner
// or root: the name lies in a directory of theirs that no one else may
// write. A link that someone else could have put there (in their own
// directory, or a shared one) might lead to any file of the system.
bool LinkedByItsOwner(FileSystem& fs, const Place& place, const struct stat& file) {
    struct stat dir;
    if (fs.StatusAt(place.dirFd(), ".", dir, 0) != 0) throw place.Error(FileOp::Create, errno, place.where());
    return (dir.st_uid == file.st_uid || dir.st_uid == 0) && (dir.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The rename (or removal) in dirFd reaches the disk.
void FlushDirectory(FileSystem& fs, int dirFd, const DosPath& path) {
    Descriptor dir(fs, fs.OpenAt(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    int err = 0;
    if (!dir.valid()) err = errno;
    else if (fs.Flush(dir.get()) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    if (err != 0)
        throw DosError(DosCodeForWrite(err), FileOp::Flush, path.dosName, path.host.string(),
                       std::string(std::strerror(err)) + " (flushing its directory)");
}

// The whole of text over what file holds, cut to its length, on the disk.
void WriteOver(HostFile& file, std::string_view text) {
    FileSystem& fs = file.fileSystem();
    file.Write(text);
    if (fs.Truncate(file.fd(), static_cast<off_t>(text.size())) != 0) {
        const int err = errno;
        throw DosError(DosCodeForWrite(err), FileOp::Write, file.path().dosName, file.path().host.string(), std::strerror(err));
    }
    file.Flush();
}

// Waits for other writers of ours of the same file, which lock it while
// they write it in place (their writes would interleave with ours); a lock
// that is not let go within a minute is reported, not waited on for ever.
void LockForWriting(HostFile& file) {
    FileSystem& fs = file.fileSystem();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs.Lock(file.fd(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        // Without locks (some network file systems) nobody else takes one.
        if (err == ENOLCK || err == EOPNOTSUPP || err == EINVAL) return;
        if (err != EWOULDBLOCK && err != EINTR)
            throw DosError(DosCodeForWrite(err), FileOp::Write, file.path().dosName, file.path().host.string(), std::strerror(err));
        if (std::chrono::steady_clock::now() >= deadline)
            throw DosError(kAccessDenied, FileOp::Write, file.path().dosName, file.path().host.string(),
                           "another program kept it locked for a minute");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Writes the complete copy that a killed in-place write left into its file,
// then removes it. The copy must be ours (or root's) and no live writer's;
// the file must still be a regular file that may be written in place.
void FinishCopy(FileSystem& fs, const Place& place, const std::string& copyName) {
    Descriptor copy = TakeAbandoned(fs, place.dirFd(), copyName);
    struct stat made;
    if (!copy.valid() || fs.Status(copy.get(), made) != 0 || (made.st_uid != 0 && made.st_uid != ::geteuid())) return;
    const DosPath at{place.path().dosName, place.where()};
    HostFile copyFile = HostFile::Adopt(fs, DosPath{at.dosName, place.where().parent_path() / copyName}, copy.Release());
    std::string text(static_cast<size_t>(made.st_size), '\0');
    text.resize(copyFile.ReadAt(text.data(), text.size(), 0));

    struct stat now;
    const bool usable = fs.StatusAt(place.dirFd(), place.name().c_str(), now, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISREG(now.st_mode) && (now.st_nlink == 1 || LinkedByItsOwner(fs, place, now));
    if (usable) {
        Descriptor fd(fs, fs.OpenAt(place.dirFd(), place.name().c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
        if (!fd.valid()) throw place.Error(FileOp::Create, errno, at.host);
        struct stat opened;
        if (fs.Status(fd.get(), opened) != 0 || !SameFile(opened, now)) return;  // changed under us: left for the next run
        HostFile target = HostFile::Adopt(fs, at, fd.Release());
        LockForWriting(target);
        WriteOver(target, text);
        target.Close();
    }
    // Done, or nothing it could be done to: the copy has served.
    if (fs.UnlinkAt(place.dirFd(), copyName.c_str(), 0) != 0 && errno != ENOENT)
        throw place.Error(FileOp::Write, errno, copyFile.path().host);
}

// What killed runs left beside the file at place.
void Recover(FileSystem& fs, const Place& place) {
    std::vector<std::string> entries;
    if (fs.List(place.dirFd(), entries) != 0) return;
    const std::string copyName = CopyName(place.name());
    for (const std::string& entry : entries)
        if (entry == copyName) FinishCopy(fs, place, copyName);
    RemoveStaleTemps(fs, place.dirFd(), entries, place.name());
}

}  // namespace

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

void RecoverInterruptedWrite(FileSystem& fs, const DosPath& target) {
    if (std::optional<Place> place = Place::TryFind(fs, target, FileOp::Create)) Recover(fs, *place);
}

ReplacingFile::ReplacingFile(FileSystem& fs, const DosPath& target)
    : ReplacingFile(Place::Find(fs, target, FileOp::Create)) {}

ReplacingFile::ReplacingFile(Place place)
    : fs_(place.fileSystem()),
      target_(place.path()),
      place_(std::move(place)),
      file_(HostFile::Adopt(fs_, target_, -1)) {
    Recover(fs_, place_);
    if (!place_.Refresh() && errno != ENOENT) throw place_.Error(FileOp::Create, errno, place_.where());
    Prepare();
}

void ReplacingFile::PrepareNewFile() {
    const DosPath at{target_.dosName, place_.where()};
    int fd = CreateTemp(place_, tempName_);
    if (fd < 0) {
        const int err = errno;
        throw DosError(DosCodeForOpen(err, true), FileOp::Create, at.dosName, at.host.string(),
                       ReasonFor(fs_, place_.dirFd(), "", err));
    }
    file_ = HostFile::Adopt(fs_, at, fd);
    if (fs_.ChangeMode(fd, 0666 & ~CurrentUmask()) != 0) {
        const int err = errno;
        throw DosError(kAccessDenied, FileOp::Create, at.dosName, at.host.string(), std::strerror(err));
    }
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
        if (S_ISDIR(look.st_mode)) throw DosError(kAccessDenied, FileOp::Create, at.dosName, at.host.string(), NotAFileReason(look.st_mode));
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
                    throw DosError(DosCodeForOpen(err, true), FileOp::Create, at.dosName, at.host.string(),
                                   ReasonFor(fs_, place_.dirFd(), "", err));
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

void ReplacingFile::CommitInPlace() {
    struct stat st;
    if (fs_.Status(file_.fd(), st) != 0) throw place_.Error(FileOp::Write, errno, file_.path().host);
    // What a write by anyone but root does anyway: text that others
    // control is never left in a set-ID file.
    if ((st.st_mode & (S_ISUID | S_ISGID)) != 0 && fs_.ChangeMode(file_.fd(), st.st_mode & 0777) != 0)
        throw place_.Error(FileOp::Write, errno, file_.path().host);
    LockForWriting(file_);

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
        if (fs_.RenameAt(place_.dirFd(), tempName_.c_str(), place_.dirFd(), copyName.c_str(), 0) != 0) {
            const int err = errno;
            throw DosError(DosCodeForRename(err), FileOp::Rename, target_.dosName, copy->path().host.string(), std::strerror(err));
        }
        tempName_.clear();
        FlushDirectory(fs_, place_.dirFd(), copy->path());
    } else if (errno != EACCES && errno != EPERM && errno != EROFS) {
        throw DosError(DosCodeForOpen(errno, true), FileOp::Create, target_.dosName, file_.path().host.string(),
                       ReasonFor(fs_, place_.dirFd(), "", errno));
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
        throw DosError(DosCodeForRename(err), FileOp::Rename, target_.dosName, place_.where().string(),
                       ReasonFor(fs_, place_.dirFd(), place_.name(), err));
    }
    committed_ = true;
    file_.Close();
    if (durability == Durability::ContentsAndName) FlushDirectory(fs_, place_.dirFd(), DosPath{target_.dosName, place_.where()});
}

}  // namespace vd
