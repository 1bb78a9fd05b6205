// vdbenchfloor: the floor under a run of vardo, what any program that did
// its work would at least take: the same files read whole and nothing done
// with them, and, after a new call, the same number of files of the same
// sizes written anew as vardo writes them (each to a temporary beside it,
// every writeback started, then each flushed and renamed over it in turn).
// A file larger than 1 MiB is read by the readers at once, each its own
// part, as vardo reads a large user base; reads are 128 KiB, as cat's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kBlock = 128 * 1024;
constexpr off_t kShared = 1 << 20;  // read by every reader from this size on

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "vdbenchfloor: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Bytes [from, to) of fd, read and dropped.
void ReadRange(int fd, off_t from, off_t to, const char* name) {
    std::vector<char> block(kBlock);
    for (off_t at = from; at < to;) {
        const ssize_t n = pread(fd, block.data(), static_cast<size_t>(std::min<off_t>(to - at, kBlock)), at);
        if (n < 0) Fail(name);
        if (n == 0) break;
        at += n;
    }
}

void ReadWhole(const char* name, int readers) {
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) Fail(name);
    if (st.st_size < kShared || readers <= 1) {
        ReadRange(fd, 0, st.st_size, name);
    } else {
        std::vector<std::thread> helpers;
        auto part = [&](int k) { return st.st_size * k / readers; };
        for (int k = 1; k < readers; ++k) helpers.emplace_back([&, k] { ReadRange(fd, part(k), part(k + 1), name); });
        ReadRange(fd, 0, part(1), name);
        for (std::thread& helper : helpers) helper.join();
    }
    close(fd);
}

struct Replacement {
    std::string file;
    size_t bytes;
    std::string temp;
    int fd = -1;
};

}  // namespace

int main(int argc, char** argv) {
    int readers = 1;
    std::vector<Replacement> replacements;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--readers") == 0 && first + 1 < argc) {
            readers = std::max(1, std::atoi(argv[++first]));
        } else if (std::strcmp(argv[first], "--replace") == 0 && first + 2 < argc) {
            replacements.push_back({argv[first + 1], static_cast<size_t>(std::atol(argv[first + 2])), {}, -1});
            first += 2;
        } else {
            break;
        }
    }
    if (first >= argc && replacements.empty()) {
        std::fprintf(stderr,
                     "usage: vdbenchfloor [--readers N] [--replace FILE BYTES]... FILE...\n"
                     "  reads each FILE whole (one of more than 1 MiB by N readers at once), then\n"
                     "  writes BYTES new bytes for each FILE to replace, every one before any is\n"
                     "  flushed, and flushes and renames each over its FILE in turn\n");
        return 2;
    }
    for (int i = first; i < argc; ++i) ReadWhole(argv[i], readers);

    for (Replacement& r : replacements) {
        r.temp = r.file + ".floor-tmp";
        r.fd = open(r.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (r.fd < 0) Fail(r.temp);
        const std::string bytes(r.bytes, 'x');
        if (write(r.fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail(r.temp);
        (void)sync_file_range(r.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    for (Replacement& r : replacements) {
        if (fsync(r.fd) != 0) Fail(r.temp);
        if (rename(r.temp.c_str(), r.file.c_str()) != 0) Fail(r.file);
        close(r.fd);
    }
    return 0;
}
