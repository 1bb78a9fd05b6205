#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/path_walk.h"
#include "platform/result.h"

namespace vd {

// One open file on the host, reached through a FileSystem that outlives
// it. Every failure throws DosError naming the file; the destructor closes
// quietly (a checked close is Close()).
class HostFile {
public:
    // Read-only, shared with any other process (the BBS may be writing).
    // The path is walked as Place does; what it leads to must be a regular
    // file: a named pipe, a device or a directory is refused
    // (kAccessDenied) without being opened, never waited on or read.
    static HostFile OpenForReading(FileSystem& fs, const DosPath& path);
    // The same, or the error that left it closed (missing, refused, not a
    // regular file). Someone else's symbolic link on the way still stops
    // the program.
    static Result<HostFile> TryOpenForReading(FileSystem& fs, const DosPath& path);
    // The same two from the directories a run holds already.
    static HostFile OpenForReading(DirectoryHandles& handles, const DosPath& path);
    static Result<HostFile> TryOpenForReading(DirectoryHandles& handles, const DosPath& path);
    // The regular file at place, opened with flags (O_RDONLY or O_RDWR);
    // anything else there is refused without being opened. op is the
    // operation a failure reports.
    static HostFile OpenRegular(const Place& place, int flags, FileOp op);
    // A scratch file made new under its name: whatever is there (a regular
    // file, or a link of root's or of the user running) is removed first,
    // and the file is created exclusively, so nothing that was at the name
    // is ever written through. A device, named pipe, socket or directory
    // there, or someone else's link, is refused with kAccessDenied.
    static HostFile CreateNew(FileSystem& fs, const DosPath& path);
    // Takes over a descriptor opened another way; closed with the object.
    static HostFile Adopt(FileSystem& fs, const DosPath& path, int fd) { return HostFile(fs, path, fd); }

    HostFile(HostFile&& other) noexcept;
    HostFile& operator=(HostFile&& other) noexcept;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    ~HostFile();

    // Up to size bytes; fewer only at the end of the file.
    size_t ReadSome(void* buffer, size_t size);
    // Exactly size bytes, or kReadPastEnd.
    void ReadExact(void* buffer, size_t size);
    // Up to size bytes from offset, not moving the position; fewer only at
    // the end of the file.
    size_t ReadAt(void* buffer, size_t size, int64_t offset);
    // The first offset at or after from that holds data, or -1 when only a
    // hole (bytes never written, read as zeros) lies between from and the
    // end. A file system that keeps no holes answers from itself.
    int64_t NextData(int64_t from);
    // All of bytes. A named pipe or device (opened without waiting) that
    // takes nothing for kStalledWriteLimitMs fails as a full disk would.
    void Write(std::string_view bytes);
    int64_t Size();
    void Flush();  // to the disk, not just the cache
    void Close();

    static constexpr int kStalledWriteLimitMs = 5000;

    const DosPath& path() const { return path_; }
    int fd() const { return fd_; }
    FileSystem& fileSystem() const { return *fs_; }

private:
    HostFile(FileSystem& fs, DosPath path, int fd) : fs_(&fs), path_(std::move(path)), fd_(fd) {}
    [[noreturn]] void Fail(int code, FileOp op, int err) const;
    [[noreturn]] void Fail(int code, FileOp op, const std::string& reason) const;

    FileSystem* fs_;
    DosPath path_;
    int fd_ = -1;
};

// Renames without ever replacing an existing file, atomically on the host:
// an existing target fails with kAccessDenied, as DOS refuses it. Both
// names are walked as Place does; a link as either name is the name
// itself, not followed.
void RenameNoReplace(FileSystem& fs, const DosPath& from, const DosPath& to);

// A regular file opened at place (which opens without waiting, for what
// else might be there) reads and writes as usual from here on.
void ClearNonBlocking(const Place& place, int fd, FileOp op);

// Gives a file that root has just made in another user's directory to that
// user (and the directory's group): no root-owned file is left where
// another account keeps its files. Nothing happens for anyone but root.
void GiveToDirectoryOwner(FileSystem& fs, int dirFd, int fd, const DosPath& path);

}  // namespace vd
