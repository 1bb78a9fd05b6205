#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace vd {

namespace fs = std::filesystem;

int DosCodeForOpenOf(const DosPath& path, int err) {
    fs::path parent = path.host.parent_path();
    if (parent.empty()) parent = ".";
    struct stat st;
    bool directoryExists = stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return DosCodeForOpen(err, directoryExists);
}

namespace {

int OpenOrThrow(const DosPath& path, int flags, FileOp op) {
    int fd;
    // Without waiting: a named pipe where a file belongs would otherwise
    // hold the open until some other program opened its other end.
    do {
        fd = ::open(path.host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int err = errno;
        throw DosError(DosCodeForOpenOf(path, err), op, path.dosName, path.host.string(), std::strerror(err));
    }
    // DOS opens no directories as files; the host would, for reading.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw DosError(kAccessDenied, op, path.dosName, path.host.string(), "Is a directory");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

HostFile HostFile::OpenForReading(const DosPath& path) { return HostFile(path, OpenOrThrow(path, O_RDONLY, FileOp::Open)); }

HostFile HostFile::OpenForWriting(const DosPath& path) { return HostFile(path, OpenOrThrow(path, O_RDWR, FileOp::Open)); }

HostFile HostFile::Create(const DosPath& path) {
    return HostFile(path, OpenOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC, FileOp::Create));
}

HostFile::HostFile(HostFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

HostFile::~HostFile() {
    if (fd_ >= 0) ::close(fd_);
}

void HostFile::Fail(int code, FileOp op, int err) const {
    throw DosError(code, op, path_.dosName, path_.host.string(), err != 0 ? std::strerror(err) : "unexpected end of file");
}

size_t HostFile::ReadSome(void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd_, out + done, size - done);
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
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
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
    if (fstat(fd_, &st) != 0) Fail(kAccessDenied, FileOp::Size, errno);
    return static_cast<int64_t>(st.st_size);
}

void HostFile::Flush() {
    if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail(DosCodeForWrite(errno), FileOp::Flush, errno);
}

void HostFile::Close() {
    int fd = fd_;
    fd_ = -1;
    // A failed close can report a write the disk refused late (NFS, quotas).
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) Fail(DosCodeForWrite(errno), FileOp::Close, errno);
}

void RenameNoReplace(const DosPath& from, const DosPath& to) {
    if (::renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, to.host.c_str(), RENAME_NOREPLACE) == 0) return;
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
