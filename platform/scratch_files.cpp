#include "platform/scratch_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>

namespace vd {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

std::string RandomSuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Only unique names matter here, not secret ones: O_EXCL refuses a taken one.
        static std::mt19937 fallback(std::random_device{}());
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(fallback());
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
    return suffix;
}

}  // namespace

std::string CopyName(std::string_view target) { return std::string(kScratchCopyPrefix) + std::string(target); }

std::string UniqueScratchName(std::string_view prefix, std::string_view target) {
    return std::string(prefix) + std::string(target) + "-" + RandomSuffix();
}

bool IsTempFor(std::string_view entry, std::string_view target) {
    const std::string head = std::string(kScratchTempPrefix) + std::string(target) + "-";
    if (entry.size() != head.size() + 6 || !entry.starts_with(head)) return false;
    for (char c : entry.substr(head.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

Descriptor TakeAbandoned(FileSystem& fs, int dirFd, const std::string& entry) {
    Descriptor scratch(fs, fs.OpenAt(dirFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    struct stat held;
    if (!scratch.valid() || fs.Status(scratch.get(), held) != 0 || !S_ISREG(held.st_mode) ||
        fs.Lock(scratch.get(), LOCK_EX | LOCK_NB) != 0)
        return Descriptor(fs, -1);
    // Still the file we locked under that name.
    struct stat named;
    if (fs.StatusAt(dirFd, entry.c_str(), named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, held))
        return Descriptor(fs, -1);
    return scratch;
}

void RemoveStaleTemps(FileSystem& fs, int dirFd, const std::vector<std::string>& entries, const std::string& target) {
    for (const std::string& entry : entries) {
        if (!IsTempFor(entry, target)) continue;
        if (TakeAbandoned(fs, dirFd, entry).valid()) (void)fs.UnlinkAt(dirFd, entry.c_str(), 0);
    }
}

int CreateTemp(const Place& place, std::string& tempName) {
    FileSystem& fs = place.fileSystem();
    for (;;) {
        tempName = UniqueScratchName(kScratchTempPrefix, place.name());
        Descriptor created(fs, fs.OpenAt(place.dirFd(), tempName.c_str(),
                                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!created.valid()) {
            if (errno == EEXIST) continue;
            const int err = errno;
            tempName.clear();
            errno = err;
            return -1;
        }
        // Locked before anything is written. A run cleaning up may have
        // taken it for a leftover in the moment before the lock: then it is
        // gone, and we make another. Without locks (some network file
        // systems) nobody removes it either.
        struct stat st;
        if (fs.Lock(created.get(), LOCK_EX) == 0 && fs.Status(created.get(), st) == 0 && st.st_nlink == 0) continue;
        return created.Release();
    }
}

}  // namespace vd
