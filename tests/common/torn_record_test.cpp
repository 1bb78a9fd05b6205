// A record caught half-written at the end of a file: waited for while its
// writer completes it, and never for longer than the whole wait of the
// file, however busy the writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/record_file.h"
#include "platform/file_system.h"
#include "platform/host_file.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

using std::chrono::milliseconds;

constexpr size_t kRecord = 106;

// Appends bytes to path from a thread of its own, after each pause, up to
// rounds times or until the object goes.
class Writer {
public:
    Writer(const std::string& path, const std::string& bytes, int rounds, milliseconds pause) {
        thread_ = std::thread([=, this] {
            const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            for (int k = 0; k < rounds && fd >= 0 && !stop_; ++k) {
                std::this_thread::sleep_for(pause);
                if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
            }
            if (fd >= 0) close(fd);
            done_ = true;
        });
    }
    ~Writer() {
        stop_ = true;
        thread_.join();
    }
    bool done() const { return done_; }

private:
    std::atomic<bool> stop_{false}, done_{false};
    std::thread thread_;
};

HostFile Open(FileSystem& fs, const std::string& path) { return HostFile::OpenForReading(fs, DosPath{"TODAY.BBS", path}); }

TEST(TornRecordWait, ARecordCompletedWithinItsWaitIsWaitedFor) {
    test::TempDir dir;
    const std::string path = (dir / "TODAY.BBS").string();
    test::WriteFile(path, std::string(kRecord + kRecord / 2, 'r'));
    PosixFileSystem posix;
    HostFile file = Open(posix, path);
    // The second half of the record begun, a little later, and no more.
    Writer writer(path, std::string(kRecord - kRecord / 2, 'r'), 1, milliseconds(30));
    TornRecordWait torn(milliseconds(5000), milliseconds(5000));
    EXPECT_EQ(torn.WholeSize(file, kRecord), static_cast<int64_t>(2 * kRecord));
}

TEST(TornRecordWait, AWriterThatNeverLetsTheFileEndWholeHoldsTheReaderNoLongerThanTheWhole) {
    test::TempDir dir;
    const std::string path = (dir / "TODAY.BBS").string();
    test::WriteFile(path, std::string(kRecord / 2, 'r'));
    PosixFileSystem posix;
    HostFile file = Open(posix, path);
    // A record's length each 2 ms for a minute: each write completes the
    // record begun and begins the next, well within a record's own wait.
    Writer writer(path, std::string(kRecord, 'r'), 30000, milliseconds(2));
    TornRecordWait torn(milliseconds(250), milliseconds(300));
    const int64_t size = torn.WholeSize(file, kRecord);
    EXPECT_FALSE(writer.done()) << "the reader waited for the writer to end";
    EXPECT_NE(size % static_cast<int64_t>(kRecord), 0) << size;
    // The whole wait spent: the next look takes the file as it is at once,
    // while the writer goes on.
    (void)torn.WholeSize(file, kRecord);
    EXPECT_FALSE(writer.done());
}

}  // namespace
}  // namespace vd
