#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vd {

int PosixFileSystem::Open(const std::filesystem::path& path, int flags) { return ::open(path.c_str(), flags); }

int PosixFileSystem::OpenAt(int dirFd, const char* name, int flags, mode_t mode) {
    return ::openat(dirFd, name, flags, mode);
}

ssize_t PosixFileSystem::Read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }

ssize_t PosixFileSystem::Write(int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); }

int PosixFileSystem::Flush(int fd) { return ::fsync(fd); }

int PosixFileSystem::Status(int fd, struct stat& st) { return ::fstat(fd, &st); }

int PosixFileSystem::StatusAt(int dirFd, const char* name, struct stat& st, int flags) {
    return ::fstatat(dirFd, name, &st, flags);
}

int PosixFileSystem::Stat(const std::filesystem::path& path, struct stat& st) { return ::stat(path.c_str(), &st); }

int PosixFileSystem::RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) {
    return flags == 0 ? ::renameat(fromDirFd, from, toDirFd, to) : ::renameat2(fromDirFd, from, toDirFd, to, flags);
}

int PosixFileSystem::Lock(int fd, int operation) { return ::flock(fd, operation); }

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

}  // namespace vd
