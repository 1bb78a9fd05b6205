#pragma once

// Small helpers shared by the fuzz targets.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host_path.h"

// A broken invariant is a crash the fuzzer keeps as an artifact.
#define VD_FUZZ_CHECK(condition)                                                                 \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

namespace vd::fuzz {

// A real file with the given contents, in memory so that millions of runs
// leave nothing on the disk; the readers open it by name like any other.
class MemoryFile {
public:
    MemoryFile(std::string_view dosName, std::string_view contents) : fd_(memfd_create("vdfuzz", MFD_CLOEXEC)) {
        if (fd_ < 0) std::abort();
        size_t done = 0;
        while (done < contents.size()) {
            ssize_t n = ::write(fd_, contents.data() + done, contents.size() - done);
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
        path_ = DosPath{std::string(dosName), "/proc/self/fd/" + std::to_string(fd_)};
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const DosPath& path() const { return path_; }

private:
    int fd_;
    DosPath path_;
};

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace vd::fuzz
