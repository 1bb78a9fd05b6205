#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace vd {

// Call logs and user bases past 2 GiB, and files last written after 2038,
// need both at 64 bits; a 32-bit host (armhf) gives them only when asked,
// as the top CMakeLists.txt does for every file.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(std::time_t) == 8, "build with _TIME_BITS=64");

int PosixFileSystem::OpenAt(int dirFd, const char* name, int flags, mode_t mode) {
    return ::openat(dirFd, name, flags, mode);
}

ssize_t PosixFileSystem::Read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }

ssize_t PosixFileSystem::ReadAt(int fd, void* buffer, size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset);
}

ssize_t PosixFileSystem::Write(int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); }

ssize_t PosixFileSystem::WriteAt(int fd, const void* bytes, size_t size, off_t offset) {
    return ::pwrite(fd, bytes, size, offset);
}

int PosixFileSystem::Flush(int fd) { return ::fsync(fd); }

int PosixFileSystem::Status(int fd, struct stat& st) { return ::fstat(fd, &st); }

int PosixFileSystem::StatusAt(int dirFd, const char* name, struct stat& st, int flags) {
    return ::fstatat(dirFd, name, &st, flags);
}

int PosixFileSystem::RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) {
    return flags == 0 ? ::renameat(fromDirFd, from, toDirFd, to) : ::renameat2(fromDirFd, from, toDirFd, to, flags);
}

int PosixFileSystem::LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to) {
    return ::linkat(fromDirFd, from, toDirFd, to, 0);
}

int PosixFileSystem::UnlinkAt(int dirFd, const char* name, int flags) { return ::unlinkat(dirFd, name, flags); }

int PosixFileSystem::ReadLinkAt(int dirFd, const char* name, std::string& target) {
    // Grown until the whole target fits (it may change between two calls).
    for (size_t size = 256;; size *= 2) {
        target.assign(size, '\0');
        ssize_t n = ::readlinkat(dirFd, name, target.data(), size);
        if (n < 0) return -1;
        if (static_cast<size_t>(n) < size) {
            target.resize(static_cast<size_t>(n));
            return 0;
        }
    }
}

int PosixFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int PosixFileSystem::ChangeMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int PosixFileSystem::Truncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int PosixFileSystem::SetNonBlocking(int fd, bool on) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    return ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

int PosixFileSystem::WaitWritable(int fd, int timeoutMs) {
    pollfd p{fd, POLLOUT, 0};
    int n = ::poll(&p, 1, timeoutMs);
    // An error condition is left to the write that follows.
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

off_t PosixFileSystem::NextData(int fd, off_t from) { return ::lseek(fd, from, SEEK_DATA); }

ssize_t PosixFileSystem::AttributeSize(int fd, const char* name) { return ::fgetxattr(fd, name, nullptr, 0); }

ssize_t PosixFileSystem::ReadAttribute(int fd, const char* name, std::string& value) {
    // Grown until the whole value fits (it may change between two calls).
    for (size_t size = 256;; size *= 2) {
        value.assign(size, '\0');
        const ssize_t n = ::fgetxattr(fd, name, value.data(), size);
        if (n >= 0) {
            value.resize(static_cast<size_t>(n));
            return n;
        }
        if (errno != ERANGE || size > (1u << 20)) return -1;
    }
}

int PosixFileSystem::FileSystemTypeAt(int dirFd, long& type) {
    struct statfs st;
    if ((dirFd == AT_FDCWD ? ::statfs(".", &st) : ::fstatfs(dirFd, &st)) != 0) return -1;
    type = static_cast<long>(st.f_type);
    return 0;
}

int PosixFileSystem::Lock(int fd, int operation) { return ::flock(fd, operation); }

int PosixFileSystem::LockRange(int fd, short type, off_t start, off_t length) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &range);
}

int PosixFileSystem::List(int dirFd, std::vector<std::string>& names) {
    // A descriptor of its own: closedir closes the one it is given.
    int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return -1;
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        int err = errno;
        ::close(listFd);
        errno = err;
        return -1;
    }
    names.clear();
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    int err = errno;
    ::closedir(listing);
    errno = err;
    return err == 0 ? 0 : -1;
}

int PosixFileSystem::Close(int fd) { return ::close(fd); }

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        Reset();
        fs_ = other.fs_;
        fd_ = other.Release();
    }
    return *this;
}

void Descriptor::Reset() {
    if (fd_ >= 0) (void)fs_->Close(fd_);
    fd_ = -1;
}

}  // namespace vd
