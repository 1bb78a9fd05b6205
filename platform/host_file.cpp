#include "platform/host_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vd {

namespace fs = std::filesystem;

int DosCodeForOpenOf(FileSystem& fs, const DosPath& path, int err) {
    fs::path parent = path.host.parent_path();
    if (parent.empty()) parent = ".";
    struct stat st;
    bool directoryExists = fs.Stat(parent, st) == 0 && S_ISDIR(st.st_mode);
    return DosCodeForOpen(err, directoryExists);
}

namespace {

[[noreturn]] void ThrowOpen(FileSystem& fs, const DosPath& path, FileOp op, int err) {
    throw DosError(DosCodeForOpenOf(fs, path, err), op, path.dosName, path.host.string(), std::strerror(err));
}

// Opens a file the program reads. Without waiting: a named pipe where a
// file belongs would otherwise hold the open until some other program
// opened its other end.
int OpenToRead(FileSystem& fs, const DosPath& path, int flags, FileOp op) {
    int fd;
    do {
        fd = fs.Open(path.host, flags | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowOpen(fs, path, op, errno);
    // Only a regular file has an end: a device such as /dev/zero would be
    // read for ever, a pipe only when someone writes it. DOS opens no
    // directories as files either.
    struct stat st;
    if (fs.Status(fd, st) == 0 && !S_ISREG(st.st_mode)) {
        fs.Close(fd);
        throw DosError(kAccessDenied, op, path.dosName, path.host.string(),
                       S_ISDIR(st.st_mode) ? "Is a directory" : "it is " + KindOfFile(st.st_mode) + ", not a file");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string UserName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    return "uid " + std::to_string(uid);
}

}  // namespace

std::string KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

WritePlace WritePlace::Find(FileSystem& fs, const DosPath& path, FileOp op) {
    // The kernel's own limit on links in a row.
    constexpr int kMaxLinks = 40;
    fs::path current = path.host;
    for (int links = 0;; ++links) {
        WritePlace place(fs);
        place.host_ = current;
        place.dir_ = current.parent_path();
        if (place.dir_.empty()) place.dir_ = ".";
        place.name_ = current.filename().string();
        if (place.name_.empty()) place.name_ = ".";
        place.dirFd_ = fs.Open(place.dir_, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (place.dirFd_ < 0) ThrowOpen(fs, DosPath{path.dosName, current}, op, errno);
        if (fs.StatusAt(place.dirFd_, place.name_.c_str(), place.status_, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) ThrowOpen(fs, DosPath{path.dosName, current}, op, errno);
            return place;
        }
        place.exists_ = true;
        if (!S_ISLNK(place.status_.st_mode)) return place;

        const uid_t owner = place.status_.st_uid;
        if (owner != ::geteuid() && owner != 0) {
            throw DosError(kAccessDenied, op, path.dosName, current.string(),
                           "a symbolic link owned by " + UserName(owner) +
                               "; only links of root or of the user running this program are followed");
        }
        if (links == kMaxLinks) ThrowOpen(fs, DosPath{path.dosName, current}, op, ELOOP);
        std::string target(static_cast<size_t>(place.status_.st_size) + 1, '\0');
        ssize_t n = ::readlinkat(place.dirFd_, place.name_.c_str(), target.data(), target.size());
        if (n < 0) ThrowOpen(fs, DosPath{path.dosName, current}, op, errno);
        target.resize(static_cast<size_t>(n));
        current = fs::path(target).is_absolute() ? fs::path(target) : place.dir_ / target;
    }
}

WritePlace::WritePlace(WritePlace&& other) noexcept
    : fs_(other.fs_),
      dirFd_(std::exchange(other.dirFd_, -1)),
      host_(std::move(other.host_)),
      dir_(std::move(other.dir_)),
      name_(std::move(other.name_)),
      exists_(other.exists_),
      status_(other.status_) {}

WritePlace& WritePlace::operator=(WritePlace&& other) noexcept {
    if (this != &other) {
        if (dirFd_ >= 0) fs_->Close(dirFd_);
        fs_ = other.fs_;
        dirFd_ = std::exchange(other.dirFd_, -1);
        host_ = std::move(other.host_);
        dir_ = std::move(other.dir_);
        name_ = std::move(other.name_);
        exists_ = other.exists_;
        status_ = other.status_;
    }
    return *this;
}

WritePlace::~WritePlace() {
    if (dirFd_ >= 0) fs_->Close(dirFd_);
}

int WritePlace::OpenEntry(int flags, mode_t mode) const {
    int fd;
    do {
        fd = fs_->OpenAt(dirFd_, name_.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

HostFile HostFile::OpenForReading(FileSystem& fs, const DosPath& path) {
    return HostFile(fs, path, OpenToRead(fs, path, O_RDONLY, FileOp::Open));
}

HostFile HostFile::OpenForWriting(FileSystem& fs, const DosPath& path) {
    return HostFile(fs, path, OpenToRead(fs, path, O_RDWR, FileOp::Open));
}

HostFile HostFile::Create(FileSystem& fs, const DosPath& path) {
    // A few rounds, for a name that someone turns into a link between the
    // look and the open; O_NOFOLLOW catches that.
    for (int round = 0;; ++round) {
        WritePlace place = WritePlace::Find(fs, path, FileOp::Create);
        const DosPath at{path.dosName, place.host()};
        if (place.exists() && !S_ISREG(place.status().st_mode)) {
            throw DosError(kAccessDenied, FileOp::Create, path.dosName, at.host.string(),
                           S_ISDIR(place.status().st_mode) ? "Is a directory"
                                                           : "it is " + KindOfFile(place.status().st_mode) + ", not a file");
        }
        int fd = place.OpenEntry(O_WRONLY | O_CREAT | O_TRUNC);
        if (fd < 0) {
            if (errno == ELOOP && round < 3) continue;
            ThrowOpen(fs, at, FileOp::Create, errno);
        }
        struct stat st;
        if (fs.Status(fd, st) == 0 && !S_ISREG(st.st_mode)) {
            fs.Close(fd);
            throw DosError(kAccessDenied, FileOp::Create, path.dosName, at.host.string(),
                           "it is " + KindOfFile(st.st_mode) + ", not a file");
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return HostFile(fs, path, fd);
    }
}

HostFile::HostFile(HostFile&& other) noexcept : fs_(other.fs_), path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) fs_->Close(fd_);
        fs_ = other.fs_;
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

HostFile::~HostFile() {
    if (fd_ >= 0) fs_->Close(fd_);
}

void HostFile::Fail(int code, FileOp op, int err) const {
    throw DosError(code, op, path_.dosName, path_.host.string(), err != 0 ? std::strerror(err) : "unexpected end of file");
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

void HostFile::Write(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = fs_->Write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(DosCodeForWrite(errno), FileOp::Write, errno);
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
    if (fs.RenameAt(AT_FDCWD, from.host.c_str(), AT_FDCWD, to.host.c_str(), RENAME_NOREPLACE) == 0) return;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // File systems without the flag: a hard link refuses an existing
        // target just as atomically; then the old name goes.
        if (::link(from.host.c_str(), to.host.c_str()) == 0) {
            if (::unlink(from.host.c_str()) == 0) return;
            err = errno;
            ::unlink(to.host.c_str());
        } else {
            err = errno;
        }
    }
    throw DosError(DosCodeForRename(err), FileOp::Rename, from.dosName, from.host.string(),
                   std::string(std::strerror(err)) + " (renaming to " + to.dosName + ")");
}

}  // namespace vd
