#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace vd {

// The host's file operations, as the programs use them, behind one seam:
// PosixFileSystem calls the system; a test double (tests/support) makes
// chosen calls fail. Each call behaves as its POSIX namesake: a descriptor,
// a count or 0 on success, -1 with errno set on failure, never an
// exception. Every call the programs make on a file or a directory goes
// through here, so that each can be made to fail.
class FileSystem {
public:
    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem() = default;

    // openat(2) of the entry name in the directory dirFd (AT_FDCWD: the
    // current directory); with O_CREAT in flags this creates the file.
    [[nodiscard]] virtual int OpenAt(int dirFd, const char* name, int flags, mode_t mode) = 0;
    // openat2(2) of path (any number of components) from dirFd with
    // RESOLVE_NO_SYMLINKS: the kernel's walk in one call, failing with
    // ELOOP where any component is a symbolic link (the kernel's own links
    // of /proc included), and with ENOSYS where the kernel has no openat2.
    [[nodiscard]] virtual int OpenWithoutLinks(int dirFd, const char* path, int flags) = 0;
    [[nodiscard]] virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
    [[nodiscard]] virtual ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) = 0;  // pread(2)
    [[nodiscard]] virtual ssize_t Write(int fd, const void* bytes, size_t size) = 0;
    [[nodiscard]] virtual ssize_t WriteAt(int fd, const void* bytes, size_t size, off_t offset) = 0;  // pwrite(2)
    [[nodiscard]] virtual int Flush(int fd) = 0;                    // fsync(2)
    // sync_file_range(2) with SYNC_FILE_RANGE_WRITE over the whole file:
    // its writeback starts, and the call returns without waiting for it,
    // so that several files reach the disk together before each is
    // flushed. It promises nothing about the data being on the disk.
    [[nodiscard]] virtual int StartWriteback(int fd) = 0;
    [[nodiscard]] virtual int Status(int fd, struct stat& st) = 0;  // fstat(2): size, kind, owner
    [[nodiscard]] virtual int StatusAt(int dirFd, const char* name, struct stat& st, int flags) = 0;  // fstatat(2)
    // renameat2(2); flags 0 is renameat(2).
    [[nodiscard]] virtual int RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) = 0;
    [[nodiscard]] virtual int LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to) = 0;  // linkat(2)
    [[nodiscard]] virtual int UnlinkAt(int dirFd, const char* name, int flags) = 0;                        // unlinkat(2)
    // readlinkat(2) into target, whole.
    [[nodiscard]] virtual int ReadLinkAt(int dirFd, const char* name, std::string& target) = 0;
    [[nodiscard]] virtual int ChangeOwner(int fd, uid_t owner, gid_t group) = 0;  // fchown(2)
    [[nodiscard]] virtual int ChangeMode(int fd, mode_t mode) = 0;                // fchmod(2)
    [[nodiscard]] virtual int Truncate(int fd, off_t length) = 0;                 // ftruncate(2)
    // O_NONBLOCK set or cleared, and no other flag of the open file
    // touched (ioctl(2) FIONBIO: one call, no read and write of the flags).
    [[nodiscard]] virtual int SetNonBlocking(int fd, bool on) = 0;
    // poll(2) for POLLOUT: 1 when the descriptor takes data, 0 when the
    // time ran out.
    [[nodiscard]] virtual int WaitWritable(int fd, int timeoutMs) = 0;
    // lseek(2) with SEEK_DATA: the first offset at or after from that holds
    // data (a file system that keeps no holes answers from itself); -1 with
    // ENXIO when none does up to the end.
    [[nodiscard]] virtual off_t NextData(int fd, off_t from) = 0;
    // fgetxattr(2) asking only the size of the attribute name.
    [[nodiscard]] virtual ssize_t AttributeSize(int fd, const char* name) = 0;
    // fgetxattr(2) of the attribute name into value, whole: its size.
    [[nodiscard]] virtual ssize_t ReadAttribute(int fd, const char* name, std::string& value) = 0;
    // fstatfs(2) of the directory dirFd (AT_FDCWD: the current one): the
    // file system's type, as f_type.
    [[nodiscard]] virtual int FileSystemTypeAt(int dirFd, long& type) = 0;
    [[nodiscard]] virtual int Lock(int fd, int operation) = 0;  // flock(2)
    // A record lock of length bytes from start (fcntl(2) F_OFD_SETLK, type
    // F_RDLCK, F_WRLCK or F_UNLCK), never waiting: -1 with EAGAIN or EACCES
    // when another holds a conflicting one. It belongs to the open file, so
    // closing another descriptor of the same file keeps it, and it meets
    // the process-held locks of other programs (F_SETLK) as theirs meet
    // each other.
    [[nodiscard]] virtual int LockRange(int fd, short type, off_t start, off_t length) = 0;
    // The names in the directory dirFd, without "." and "..".
    [[nodiscard]] virtual int List(int dirFd, std::vector<std::string>& names) = 0;
    [[nodiscard]] virtual int Close(int fd) = 0;
};

// The real thing: each call goes straight to the system.
class PosixFileSystem final : public FileSystem {
public:
    int OpenAt(int dirFd, const char* name, int flags, mode_t mode) override;
    int OpenWithoutLinks(int dirFd, const char* path, int flags) override;
    ssize_t Read(int fd, void* buffer, size_t size) override;
    ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) override;
    ssize_t Write(int fd, const void* bytes, size_t size) override;
    ssize_t WriteAt(int fd, const void* bytes, size_t size, off_t offset) override;
    int Flush(int fd) override;
    int StartWriteback(int fd) override;
    int Status(int fd, struct stat& st) override;
    int StatusAt(int dirFd, const char* name, struct stat& st, int flags) override;
    int RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) override;
    int LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to) override;
    int UnlinkAt(int dirFd, const char* name, int flags) override;
    int ReadLinkAt(int dirFd, const char* name, std::string& target) override;
    int ChangeOwner(int fd, uid_t owner, gid_t group) override;
    int ChangeMode(int fd, mode_t mode) override;
    int Truncate(int fd, off_t length) override;
    int SetNonBlocking(int fd, bool on) override;
    int WaitWritable(int fd, int timeoutMs) override;
    off_t NextData(int fd, off_t from) override;
    ssize_t AttributeSize(int fd, const char* name) override;
    ssize_t ReadAttribute(int fd, const char* name, std::string& value) override;
    int FileSystemTypeAt(int dirFd, long& type) override;
    int Lock(int fd, int operation) override;
    int LockRange(int fd, short type, off_t start, off_t length) override;
    int List(int dirFd, std::vector<std::string>& names) override;
    int Close(int fd) override;

private:
    // A kernel that answered openat2 with ENOSYS is not asked again.
    std::atomic<bool> noOpenat2_{false};
};

// A descriptor closed with its owner, for the file layer's own use.
class Descriptor {
public:
    Descriptor(FileSystem& fs, int fd) : fs_(&fs), fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fs_(other.fs_), fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset();  // closes, ignoring the result

private:
    FileSystem* fs_;
    int fd_;
};

}  // namespace vd
