/*
 * Turns the file operations that HostFile and the path code ask for into Linux system calls, and
 * closes descriptors with their owner. Most methods are one call whose result and errno pass
 * through untouched, so short counts and EINTR are for the caller to handle. The exceptions loop
 * until a link target, attribute value or directory listing is whole. The only state
 * PosixFileSystem keeps is the note that openat2 is absent; a Descriptor keeps its number and the
 * FileSystem it closes through, which must outlive it.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstring>

namespace vd {

// Call logs and user bases past 2 GiB, and files last written after 2038,
// need both at 64 bits; a 32-bit host (armhf) gives them only when asked,
// as the top CMakeLists.txt does for every file.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(std::time_t) == 8, "build with _TIME_BITS=64");

int PosixFileSystem::OpenAt(int dirFd, const char* name, int flags, mode_t mode) {
    return ::openat(dirFd, name, flags, mode);
}

int PosixFileSystem::OpenWithoutLinks(int dirFd, const char* path, int flags) {
    // Relaxed order is enough, since the flag guards no other data: a thread that misses the store
    // just makes one more failing call. errno is set by hand so that both ways of failing look
    // alike.
    if (noOpenat2_.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    // Zeroed because openat2 refuses a nonzero mode with EINVAL unless flags ask for a file to be
    // created.
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, dirFd, path, &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) noOpenat2_.store(true, std::memory_order_relaxed);
    return static_cast<int>(fd);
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

// A length of 0 means through to the end of the file.
int PosixFileSystem::StartWriteback(int fd) { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

int PosixFileSystem::Status(int fd, struct stat& st) { return ::fstat(fd, &st); }

int PosixFileSystem::StatusAt(int dirFd, const char* name, struct stat& st, int flags) {
    return ::fstatat(dirFd, name, &st, flags);
}

int PosixFileSystem::RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) {
    // A plain rename stays with renameat, so it works even where renameat2 is not supported.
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
        // A full buffer may hold a cut-off target, as readlinkat gives no sign of truncation: a
        // target of exactly 256 bytes is read again with 512.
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
    int value = on ? 1 : 0;
    return ::ioctl(fd, FIONBIO, &value);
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
        // Unlike readlinkat, fgetxattr reports a short buffer with ERANGE, so an exact fit is
        // accepted above. The last size tried is 2 MiB: 1 MiB is not over the limit and doubles
        // once more.
        if (errno != ERANGE || size > (1u << 20)) return -1;
    }
}

int PosixFileSystem::FileSystemTypeAt(int dirFd, long& type) {
    struct statfs st;
    // AT_FDCWD is no real descriptor and fstatfs would fail on it with EBADF.
    if ((dirFd == AT_FDCWD ? ::statfs(".", &st) : ::fstatfs(dirFd, &st)) != 0) return -1;
    type = static_cast<long>(st.f_type);
    return 0;
}

int PosixFileSystem::Lock(int fd, int operation) { return ::flock(fd, operation); }

int PosixFileSystem::LockRange(int fd, short type, off_t start, off_t length) {
    // Zeroed because F_OFD_SETLK demands an l_pid of 0. A length of 0 locks to the end of the
    // file, however far it grows.
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &range);
}

int PosixFileSystem::List(int dirFd, std::vector<std::string>& names) {
    // A descriptor of its own, read with getdents64(2) straight into a
    // buffer: what opendir and readdir would do, in fewer calls.
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Opening "." anew gives a separate read position, so the listing starts at the first entry
    // and dirFd's own position stays put. On failure here names is untouched; a later failure
    // leaves it partly filled.
    if (listFd < 0) return -1;
    names.clear();
    // Aligned because the records are read in place as dirent64.
    alignas(dirent64) char buffer[32768];
    int err = 0;
    for (;;) {
        const ssize_t bytes = ::getdents64(listFd, buffer, sizeof buffer);
        if (bytes < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (bytes == 0) break;
        for (ssize_t at = 0; at < bytes;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
            // Records vary in length with their names.
            at += entry->d_reclen;
        }
    }
    ::close(listFd);
    // Set after the close, which could overwrite errno.
    errno = err;
    return err == 0 ? 0 : -1;
}

int PosixFileSystem::Close(int fd) { return ::close(fd); }

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        // The old descriptor must go through the old fs_, so this comes before fs_ is replaced.
        Reset();
        fs_ = other.fs_;
        fd_ = other.Release();
    }
    return *this;
}

void Descriptor::Reset() {
    // A released or moved-from object holds -1 and closes nothing. A failed close is not retried:
    // Linux has freed the number by then, and another thread may already have it.
    if (fd_ >= 0) (void)fs_->Close(fd_);
    fd_ = -1;
}

}  // namespace vd
