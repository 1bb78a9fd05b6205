#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vd {

// The host's file operations, as the programs use them, behind one seam:
// PosixFileSystem calls the system, FaultyFileSystem (for tests) makes
// chosen calls fail. Each call behaves as its POSIX namesake: a descriptor
// or 0 on success, -1 with errno set on failure, never an exception.
// Descriptors are the host's own, so what the seam leaves out (fcntl,
// fchmod, unlinkat, ...) works on them directly.
class FileSystem {
public:
    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem() = default;

    // open(2) of an existing file or directory; flags never hold O_CREAT.
    virtual int Open(const std::filesystem::path& path, int flags) = 0;
    // openat(2) of the entry name in the directory dirFd; with O_CREAT in
    // flags this creates the file.
    virtual int OpenAt(int dirFd, const char* name, int flags, mode_t mode) = 0;
    virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
    virtual ssize_t Write(int fd, const void* bytes, size_t size) = 0;
    virtual int Flush(int fd) = 0;                      // fsync(2)
    virtual int Status(int fd, struct stat& st) = 0;    // fstat(2): size, kind, owner
    virtual int StatusAt(int dirFd, const char* name, struct stat& st, int flags) = 0;  // fstatat(2)
    virtual int Stat(const std::filesystem::path& path, struct stat& st) = 0;          // stat(2)
    // renameat2(2); flags 0 is renameat(2).
    virtual int RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) = 0;
    virtual int Lock(int fd, int operation) = 0;        // flock(2)
    // The names in the directory dirFd, without "." and "..".
    virtual int List(int dirFd, std::vector<std::string>& names) = 0;
    virtual int Close(int fd) = 0;
};

// The real thing: each call goes straight to the system.
class PosixFileSystem final : public FileSystem {
public:
    int Open(const std::filesystem::path& path, int flags) override;
    int OpenAt(int dirFd, const char* name, int flags, mode_t mode) override;
    ssize_t Read(int fd, void* buffer, size_t size) override;
    ssize_t Write(int fd, const void* bytes, size_t size) override;
    int Flush(int fd) override;
    int Status(int fd, struct stat& st) override;
    int StatusAt(int dirFd, const char* name, struct stat& st, int flags) override;
    int Stat(const std::filesystem::path& path, struct stat& st) override;
    int RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) override;
    int Lock(int fd, int operation) override;
    int List(int dirFd, std::vector<std::string>& names) override;
    int Close(int fd) override;
};

}  // namespace vd
