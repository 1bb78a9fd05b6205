#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/host_path.h"

namespace vd {

// One open file on the host, reached through a FileSystem that outlives
// it. Every failure throws DosError naming the file; the destructor closes
// quietly (a checked close is Close()).
class HostFile {
public:
    // Read-only, shared with any other process (the BBS may be writing).
    // Links are followed; what they lead to must be a regular file: a
    // named pipe, a device or a directory is refused (kAccessDenied) at
    // once, never waited on or read without end.
    static HostFile OpenForReading(FileSystem& fs, const DosPath& path);
    // Read and write access without truncating; used to test that a file
    // could be written. Regular files only, as OpenForReading.
    static HostFile OpenForWriting(FileSystem& fs, const DosPath& path);
    // Created, or truncated when it exists: a regular file at the place
    // WritePlace finds. Anything else there (a device, a named pipe) is
    // refused with kAccessDenied, because the file made here is renamed
    // afterwards and a device must never be moved.
    static HostFile Create(FileSystem& fs, const DosPath& path);
    // Takes over a descriptor opened another way (a temporary file made
    // with mkostemp); closed with the object.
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
    void Write(std::string_view bytes);
    int64_t Size();
    void Flush();  // to the disk, not just the cache
    void Close();

    const DosPath& path() const { return path_; }
    int fd() const { return fd_; }
    FileSystem& fileSystem() const { return *fs_; }

private:
    HostFile(FileSystem& fs, DosPath path, int fd) : fs_(&fs), path_(std::move(path)), fd_(fd) {}
    [[noreturn]] void Fail(int code, FileOp op, int err) const;

    FileSystem* fs_;
    DosPath path_;
    int fd_ = -1;
};

// Where a write to a name lands, found without trusting anyone else's
// links: the directory, held open, and the entry in it. A symbolic link
// at the name is followed only when it belongs to the user running the
// program or to root; anyone else who may write the directory could
// otherwise send our write to any file, so such a link stops the program
// with kAccessDenied naming the link and its owner. Links in the
// directories above the name are the sysop's layout and are followed.
class WritePlace {
public:
    // op is the operation reported when the place cannot be found.
    static WritePlace Find(FileSystem& fs, const DosPath& path, FileOp op);
    WritePlace(WritePlace&& other) noexcept;
    WritePlace& operator=(WritePlace&& other) noexcept;
    WritePlace(const WritePlace&) = delete;
    WritePlace& operator=(const WritePlace&) = delete;
    ~WritePlace();

    int dirFd() const { return dirFd_; }         // opened O_PATH
    const std::string& name() const { return name_; }
    const std::filesystem::path& dir() const { return dir_; }
    // The entry's host path: the name asked for, or where its links lead.
    const std::filesystem::path& host() const { return host_; }
    bool exists() const { return exists_; }
    const struct stat& status() const { return status_; }  // valid when exists()

    // Opens the entry itself, never following a link there: a link that
    // appeared since Find gives ELOOP, and the caller finds the place
    // again. -1 with errno on failure.
    int OpenEntry(int flags, mode_t mode = 0666) const;

    FileSystem& fileSystem() const { return *fs_; }

private:
    explicit WritePlace(FileSystem& fs) : fs_(&fs) {}

    FileSystem* fs_;
    int dirFd_ = -1;
    std::filesystem::path host_;
    std::filesystem::path dir_;
    std::string name_;
    bool exists_ = false;
    struct stat status_ {};
};

// "a named pipe", "a device", ... for a file that is not a regular file.
std::string KindOfFile(mode_t mode);

// Renames without ever replacing an existing file, atomically on the host:
// an existing target fails with kAccessDenied, as DOS refuses it.
void RenameNoReplace(FileSystem& fs, const DosPath& from, const DosPath& to);

// The DOS error number for a failed open of path with errno err.
int DosCodeForOpenOf(FileSystem& fs, const DosPath& path, int err);

}  // namespace vd
