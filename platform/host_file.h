#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host_path.h"

namespace vd {

// One open file on the host. Every failure throws DosError naming the file;
// the destructor closes quietly (a checked close is Close()).
class HostFile {
public:
    // Read-only, shared with any other process (the BBS may be writing).
    static HostFile OpenForReading(const DosPath& path);
    // Read and write access without truncating; used to test that a file
    // could be written.
    static HostFile OpenForWriting(const DosPath& path);
    // Created, or truncated when it exists.
    static HostFile Create(const DosPath& path);
    // Takes over a descriptor opened another way (a temporary file made
    // with mkostemp); closed with the object.
    static HostFile Adopt(const DosPath& path, int fd) { return HostFile(path, fd); }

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

private:
    HostFile(DosPath path, int fd) : path_(std::move(path)), fd_(fd) {}
    [[noreturn]] void Fail(int code, FileOp op, int err) const;

    DosPath path_;
    int fd_ = -1;
};

// Renames without ever replacing an existing file, atomically on the host:
// an existing target fails with kAccessDenied, as DOS refuses it.
void RenameNoReplace(const DosPath& from, const DosPath& to);

// The DOS error number for a failed open of path with errno err.
int DosCodeForOpenOf(const DosPath& path, int err);

}  // namespace vd
