#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace vd::test {

// A FileSystem for tests: passes every call to another one (the real one,
// on real files) except those it was told to spoil, so that a full disk, a
// refused open, a process out of descriptors or a file cut short under a
// reader can be met without root, mounts or resource limits.
//
//     PosixFileSystem posix;
//     FaultyFileSystem faulty(posix);
//     faulty.Fail(FileCall::Write, "LASTCALL.ANS", 2, ENOSPC);  // its second write
//     Generator(console, faulty).Run({});
//
// Calls may come from several threads. A file is known by the last
// component of the name it was opened with; a fault's name matches every
// file whose name contains it ("" matches all), so "LASTCALL.ASC" also
// catches the temporary that replaces it.
enum class FileCall {
    Open,       // OpenAt without O_CREAT
    Create,     // OpenAt with O_CREAT
    Read,       // Read and ReadAt
    Write,      // Write and WriteAt
    Flush,
    Size,       // Status of an open file
    Stat,       // StatusAt of a name
    Rename,     // by the name renamed from
    Link,       // by the name linked from
    Unlink,
    ReadLink,
    Chown,
    Chmod,
    Truncate,
    Blocking,   // SetNonBlocking
    Wait,       // WaitWritable
    Seek,       // NextData
    Attribute,  // AttributeSize, ReadAttribute
    FsType,     // FileSystemTypeAt, by the directory's name
    List,       // by the directory's name
    Lock,       // Lock and LockRange
    Close,      // the descriptor is closed all the same, as the system does
    Resolve,    // OpenWithoutLinks, by the path's last component
    Writeback,  // StartWriteback
};

class FaultyFileSystem final : public FileSystem {
public:
    explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

    // The nth such call (from 1) on a matching file fails with err; with
    // andLater, every later one too.
    void Fail(FileCall call, std::string_view name, int nth, int err, bool andLater = false);
    // Right after the nth read of a matching file, the file is cut to size
    // bytes on the disk: the next read, or size, finds it shorter.
    void ShrinkAfterRead(std::string_view name, int nth, off_t size);
    // Calls of that kind seen on matching files, failed ones included.
    int Count(FileCall call, std::string_view name = "") const;
    // Every call seen, in order, with the name of its file.
    std::vector<std::pair<FileCall, std::string>> Calls() const;
    // Bytes that reads (Read, ReadAt) of matching files returned.
    int64_t BytesRead(std::string_view name = "") const;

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
    struct Fault {
        FileCall call;
        std::string name;
        int nth;
        int err;
        bool andLater;
        int seen = 0;
    };
    struct Shrink {
        std::string name;
        int nth;
        off_t size;
        int seen = 0;
    };

    // Notes the call; the error to fail it with, or 0 to pass it on.
    int Injected(FileCall call, const std::string& name);
    // The call on a descriptor, unless a fault is aimed at it.
    template <typename Call>
    auto OnDescriptor(FileCall call, int fd, Call&& pass) -> decltype(pass());
    // Counts the bytes a read returned, then cuts the file if that read was due.
    void CutAfterRead(int fd, const std::string& name, ssize_t bytes);
    std::string NameOf(int fd) const;
    int Opened(int fd, std::string name);

    FileSystem& real_;
    std::vector<Fault> faults_;
    std::vector<Shrink> shrinks_;
    std::vector<std::pair<FileCall, std::string>> calls_;
    std::map<int, std::string> names_;  // open descriptors by file name
    std::map<std::string, int64_t> bytesRead_;  // by file name
    // The user base is read by two threads at once.
    mutable std::mutex mutex_;
};

}  // namespace vd::test
