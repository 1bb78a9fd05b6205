#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

namespace vd {

namespace {

// How often a look and an open meet a name that changed in between before
// the change is reported instead of followed.
constexpr int kRounds = 3;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// The regular file at place, or -1 with errno EAGAIN when it changed
// between the look and the open (the caller looks again).
int OpenRegularEntry(const Place& place, int flags, FileOp op) {
    FileSystem& fs = place.fileSystem();
    const DosPath& path = place.path();
    const DosPath shown{path.dosName, place.shown()};
    if (!place.exists()) throw DosError::FromErrno(op, shown, ENOENT);
    // Told by the look alone: no device is opened before it is refused.
    if (!S_ISREG(place.status().st_mode))
        throw DosError::WithCode(op, shown, kAccessDenied, NotAFileReason(place.status().st_mode));
    Descriptor fd(fs, place.OpenEntry(flags));
    if (!fd.valid()) {
        if (errno == ELOOP || errno == ENOENT) {
            errno = EAGAIN;
            return -1;
        }
        throw place.Error(op, errno, place.shown());
    }
    struct stat st;
    if (fs.Status(fd.get(), st) != 0) throw place.Error(op, errno, place.shown());
    if (!SameFile(st, place.status())) {
        errno = EAGAIN;
        return -1;
    }
    ClearNonBlocking(place, fd.get(), op);
    return fd.Release();
}

// Whether the permission bits let the user running write the file. Looked
// at, never tried: the file at a scratch name is not to be opened.
bool MayWrite(const struct stat& st) {
    const uid_t me = ::geteuid();
    if (me == 0) return true;
    if (st.st_uid == me) return (st.st_mode & S_IWUSR) != 0;
    bool member = st.st_gid == ::getegid();
    gid_t groups[NGROUPS_MAX];
    const int count = ::getgroups(NGROUPS_MAX, groups);
    for (int k = 0; k < count && !member; ++k) member = groups[k] == st.st_gid;
    return (st.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

}  // namespace

HostFile HostFile::OpenRegular(const Place& place, int flags, FileOp op) {
    int fd = OpenRegularEntry(place, flags, op);
    if (fd < 0) {
        throw DosError::WithCode(op, DosPath{place.path().dosName, place.shown()}, kAccessDenied,
                                 "it was replaced while it was being opened");
    }
    return HostFile(place.fileSystem(), DosPath{place.path().dosName, place.shown()}, fd);
}

namespace {

// A few rounds, for a name that changes between the look and the open.
template <typename Find>
HostFile OpenForReadingAt(FileSystem& fs, const DosPath& path, Find&& find) {
    for (int round = 0;; ++round) {
        Place place = find();
        if (round + 1 == kRounds) return HostFile::OpenRegular(place, O_RDONLY, FileOp::Open);
        int fd = OpenRegularEntry(place, O_RDONLY, FileOp::Open);
        if (fd >= 0) return HostFile::Adopt(fs, DosPath{path.dosName, place.shown()}, fd);
    }
}

// The same, or the error that left it closed. A file that is not there,
// the common answer (no VARDO.INI, say), is told without an exception
// made for it.
template <typename Find>
Result<HostFile> TryOpenForReadingAt(FileSystem& fs, const DosPath& path, Find&& find) {
    try {
        std::optional<Place> found = find();
        if (!found->exists()) return DosError::FromErrno(FileOp::Open, DosPath{path.dosName, found->shown()}, ENOENT);
        return OpenForReadingAt(fs, path, [&] {
            if (!found) return find();
            Place first = std::move(*found);
            found.reset();
            return first;
        });
    } catch (const LinkRefused&) {
        throw;
    } catch (const DosError& error) {
        return error;
    }
}

}  // namespace

HostFile HostFile::OpenForReading(FileSystem& fs, const DosPath& path) {
    return OpenForReadingAt(fs, path, [&] { return Place::Find(fs, path, FileOp::Open); });
}

Result<HostFile> HostFile::TryOpenForReading(FileSystem& fs, const DosPath& path) {
    return TryOpenForReadingAt(fs, path, [&] { return Place::Find(fs, path, FileOp::Open); });
}

HostFile HostFile::OpenForReading(DirectoryHandles& handles, const DosPath& path) {
    return OpenForReadingAt(handles.fileSystem(), path, [&] { return Place::Find(handles, path, FileOp::Open); });
}

Result<HostFile> HostFile::TryOpenForReading(DirectoryHandles& handles, const DosPath& path) {
    return TryOpenForReadingAt(handles.fileSystem(), path, [&] { return Place::Find(handles, path, FileOp::Open); });
}

HostFile HostFile::CreateNew(FileSystem& fs, const DosPath& path) {
    for (int round = 0;; ++round) {
        Place place = Place::Find(fs, path, FileOp::Create, FinalLink::Keep);
        const DosPath at{path.dosName, place.where()};
        if (place.exists()) {
            const struct stat& st = place.status();
            if (S_ISLNK(st.st_mode)) {
                ThrowIfNotTrusted(st, FileOp::Create, at);
            } else if (!S_ISREG(st.st_mode)) {
                throw DosError::WithCode(FileOp::Create, at, kAccessDenied, NotAFileReason(st.st_mode));
            } else if (!MayWrite(st)) {
                // A read-only file is not taken away: as on DOS, it cannot
                // be created anew either.
                throw place.Error(FileOp::Create, EACCES, at.host);
            }
            if (fs.UnlinkAt(place.dirFd(), place.name().c_str(), 0) != 0 && errno != ENOENT)
                throw place.Error(FileOp::Create, errno, at.host);
        }
        Descriptor fd(fs, place.OpenEntry(O_RDWR | O_CREAT | O_EXCL, 0666));
        if (!fd.valid()) {
            if (errno == EEXIST && round + 1 < kRounds) continue;
            const int err = errno;
            throw DosError::FromErrno(FileOp::Create, at, err, ReasonFor(fs, place.dirFd(), "", err));
        }
        GiveToDirectoryOwner(fs, place.dirFd(), fd.get(), at);
        ClearNonBlocking(place, fd.get(), FileOp::Create);
        return HostFile(fs, at, fd.Release());
    }
}

void ClearNonBlocking(const Place& place, int fd, FileOp op) {
    if (place.fileSystem().SetNonBlocking(fd, false) != 0) throw place.Error(op, errno, place.where());
}

void GiveToDirectoryOwner(FileSystem& fs, int dirFd, int fd, const DosPath& path) {
    if (::geteuid() != 0) return;
    struct stat dir;
    if (fs.StatusAt(dirFd, ".", dir, 0) == 0) {
        if (dir.st_uid == 0 || fs.ChangeOwner(fd, dir.st_uid, dir.st_gid) == 0) return;
    }
    const int err = errno;
    throw DosError::FromErrno(FileOp::Create, path, err, std::string(std::strerror(err)) + " (giving the new file to the directory's owner)");
}

HostFile::HostFile(HostFile&& other) noexcept : fs_(other.fs_), path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) (void)fs_->Close(fd_);
        fs_ = other.fs_;
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

HostFile::~HostFile() {
    if (fd_ >= 0) (void)fs_->Close(fd_);
}

void HostFile::Fail(int code, FileOp op, int err) const {
    Fail(code, op, err != 0 ? std::string(std::strerror(err)) : std::string("unexpected end of file"));
}

void HostFile::Fail(int code, FileOp op, const std::string& reason) const {
    throw DosError::WithCode(op, path_, code, reason);
}

size_t HostFile::ReadSome(void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = fs_->Read(fd_, out + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno == EISDIR ? kAccessDenied : kReadPastEnd, FileOp::Read, errno);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void HostFile::ReadExact(void* buffer, size_t size) {
    if (ReadSome(buffer, size) != size) Fail(kReadPastEnd, FileOp::Read, 0);
}

size_t HostFile::ReadAt(void* buffer, size_t size, int64_t offset) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = fs_->ReadAt(fd_, out + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(kReadPastEnd, FileOp::Read, errno);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

int64_t HostFile::NextData(int64_t from) {
    off_t at = fs_->NextData(fd_, static_cast<off_t>(from));
    if (at >= 0) return static_cast<int64_t>(at);
    // ENXIO: nothing but a hole up to the end. Anything else (a file system
    // or kernel without the question): everything counts as data.
    return errno == ENXIO ? -1 : from;
}

void HostFile::Write(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = fs_->Write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) Fail(DosCodeForWrite(errno), FileOp::Write, errno);
            // A pipe or device, opened without waiting: its reader is given
            // a while to take more, but a reader that never reads must not
            // hold the run (and the runs after it) for ever.
            int ready = fs_->WaitWritable(fd_, kStalledWriteLimitMs);
            if (ready < 0 && errno != EINTR) Fail(kDiskWriteFailure, FileOp::Write, errno);
            if (ready == 0)
                Fail(kDiskWriteFailure, FileOp::Write,
                     "it took no data for " + std::to_string(kStalledWriteLimitMs / 1000) + " seconds");
            continue;
        }
        if (n == 0) Fail(kDiskWriteFailure, FileOp::Write, ENOSPC);
        done += static_cast<size_t>(n);
    }
}

int64_t HostFile::Size() {
    struct stat st;
    if (fs_->Status(fd_, st) != 0) Fail(kAccessDenied, FileOp::Size, errno);
    return static_cast<int64_t>(st.st_size);
}

void HostFile::Flush() {
    if (fs_->Flush(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail(DosCodeForWrite(errno), FileOp::Flush, errno);
}

void HostFile::Close() {
    int fd = fd_;
    fd_ = -1;
    // A failed close can report a write the disk refused late (NFS, quotas).
    if (fd >= 0 && fs_->Close(fd) != 0 && errno != EINTR) Fail(DosCodeForWrite(errno), FileOp::Close, errno);
}

void RenameNoReplace(FileSystem& fs, const DosPath& from, const DosPath& to) {
    Place source = Place::Find(fs, from, FileOp::Rename, FinalLink::Keep);
    Place target = Place::Find(fs, to, FileOp::Rename, FinalLink::Keep);
    const char* fromName = source.name().c_str();
    const char* toName = target.name().c_str();
    int err = 0;
    if (fs.RenameAt(source.dirFd(), fromName, target.dirFd(), toName, RENAME_NOREPLACE) == 0) return;
    err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // File systems without the flag: a hard link refuses an existing
        // target just as atomically; then the old name goes.
        if (fs.LinkAt(source.dirFd(), fromName, target.dirFd(), toName) == 0) {
            if (fs.UnlinkAt(source.dirFd(), fromName, 0) == 0) return;
            err = errno;
            (void)fs.UnlinkAt(target.dirFd(), toName, 0);
        } else {
            err = errno;
        }
    }
    throw DosError::FromErrno(FileOp::Rename, DosPath{from.dosName, source.where()}, err,
                              ReasonFor(fs, source.dirFd(), source.name(), err) + " (renaming to " + to.dosName + ")");
}

}  // namespace vd
