/*
 * Opens, locks and writes files that other processes may touch at the same time, by trying again
 * where a race or an interruption can be overcome. Opening and writing throw DosError on failure,
 * while locking returns false.
 */
#include "interbbs/shared_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/dos_error.h"
#include "platform/path_walk.h"

namespace vd {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLockRetry{50};
constexpr int kCreateRounds = 3;

}  // namespace

HostFile OpenOrCreateShared(FileSystem& fs, const DosPath& path, int extraFlags) {
    for (int round = 1;; ++round) {
        Place place = Place::Find(fs, path, FileOp::Create);
        if (place.exists()) return HostFile::OpenRegular(place, O_RDWR | extraFlags, FileOp::Open);
        const int fd = place.OpenEntry(O_RDWR | O_CREAT | O_EXCL | extraFlags, 0666);
        if (fd < 0) {
            // Another program made the file after the lookup: look again and open theirs. The
            // third such collision is reported as an error.
            if (errno == EEXIST && round < kCreateRounds) continue;
            throw place.Error(FileOp::Create, errno, place.shown());
        }
        HostFile file = HostFile::Adopt(fs, DosPath{path.dosName, place.shown()}, fd);
        ClearNonBlocking(place, fd, FileOp::Create);
        GiveToDirectoryOwner(fs, place.dirFd(), fd, file.path());
        return file;
    }
}

bool TakeFirstByteLock(FileSystem& fs, int fd, short type, std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    for (;;) {
        if (fs.LockRange(fd, type, 0, 1) == 0) return true;
        // EAGAIN and EACCES mean that another process holds the lock, EINTR that a signal came;
        // other errors end the attempt at once.
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
        const auto now = Clock::now();
        if (now >= until) return false;
        // The sleep is cut to the time left. A wait of zero gives a single try.
        std::this_thread::sleep_for(std::min<Clock::duration>(kLockRetry, until - now));
    }
}

void WriteAllAt(HostFile& file, std::span<const uint8_t> bytes, int64_t offset) {
    FileSystem& fs = file.fileSystem();
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = fs.WriteAt(file.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk instead
            // of looping forever.
            const int err = n < 0 ? errno : ENOSPC;
            throw DosError::FromErrno(FileOp::Write, file.path(), err);
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace vd
