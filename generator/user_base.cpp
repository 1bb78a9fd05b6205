#include "user_base.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "bbs_records.h"
#include "le_bytes.h"

namespace vd {

namespace {

// Plain 32-bit sums that wrap around, as the totals always did.
int32_t WrapAdd(int32_t total, int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(value));
}

// The five totals over some users, as 32-bit patterns: sums that wrap are
// the same whichever way the users are grouped.
struct Sums {
    uint32_t messages = 0, uploads = 0, downloads = 0, uploadsKB = 0, downloadsKB = 0;

    void AddTo(CallStats& s) const {
        s.MessagesPosted = WrapAdd(s.MessagesPosted, messages);
        s.Uploads = WrapAdd(s.Uploads, uploads);
        s.Downloads = WrapAdd(s.Downloads, downloads);
        s.UploadsKB = WrapAdd(s.UploadsKB, uploadsKB);
        s.DownloadsKB = WrapAdd(s.DownloadsKB, downloadsKB);
    }
};

// The percentage shown while the users are read. It only changes every
// hundredth of the file; between those records nothing is computed or
// written.
class ScanProgress {
public:
    explicit ScanProgress(Console& console) : console_(console) {}

    int64_t Read() const { return read_; }
    // Users that can be read before the percentage is due again.
    int64_t UntilDue() const { return std::max<int64_t>(nextChange_ - read_, 1); }

    // count more users read, of total in the file as last seen.
    void Advance(int64_t count, int64_t total) {
        if (total != total_) {  // the file grew while we read
            total_ = total;
            nextChange_ = read_ + 1;
        }
        read_ += count;
        if (read_ < nextChange_) return;
        // Whole percent, truncated; in integers, so 29 of 100 shows 29, not 28.
        int64_t percent = total_ > 0 ? read_ * 100 / total_ : 0;
        console_.Progress(static_cast<int>(percent));
        // The first record count that shows percent + 1.
        nextChange_ = total_ > 0 ? ((percent + 1) * total_ + 99) / 100 : INT64_MAX;
    }

private:
    Console& console_;
    int64_t read_ = 0;
    int64_t total_ = -1;
    int64_t nextChange_ = 0;
};

// --- Reading the user base through a mapping -------------------------------
//
// A mapped file that the BBS shrinks under us raises SIGBUS at the first
// byte past its new end. The windows are mapped only within the size just
// asked, and while one is read a handler turns that signal into a return
// from SumMapped; what is left is then read with read(), which reports
// the file's end as any read does.

// Where the handler returns to while a window is read, else null. A signal
// handler reaches nothing but process-wide state; this is the only such
// state of the program, set and cleared by MappedReadGuard.
sigjmp_buf* gMappedReadReturn = nullptr;

void OnBusError(int signal, siginfo_t*, void*) {
    if (gMappedReadReturn) siglongjmp(*gMappedReadReturn, 1);
    // Not from a window: the default action, as without the handler.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The SIGBUS handler for as long as the object lives.
class MappedReadGuard {
public:
    MappedReadGuard() {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        // Not blocked in the handler: it leaves by siglongjmp without
        // restoring the signal mask (which would cost a system call for
        // every stretch read), so a second shrinking can raise it again.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        installed_ = sigaction(SIGBUS, &action, &previous_) == 0;
    }
    ~MappedReadGuard() {
        if (installed_) sigaction(SIGBUS, &previous_, nullptr);
        gMappedReadReturn = nullptr;
    }
    MappedReadGuard(const MappedReadGuard&) = delete;
    MappedReadGuard& operator=(const MappedReadGuard&) = delete;

    bool Installed() const { return installed_; }

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

// The sums of count users from their records in memory. Kept out of line,
// so that its changing pointers live in no frame that sigsetjmp saved.
[[gnu::noinline]] Sums SumRecords(const uint8_t* users, const uint8_t* ext, size_t extSize, int64_t count) {
    Sums add;
    for (int64_t i = 0; i < count; ++i, users += UserRecord::kSize, ext += extSize) {
        if (users[UserRecord::kFlagsAt] & UserRecord::kNoStatistics) continue;
        std::span<const uint8_t> e(ext, extSize);
        add.messages += GetU16(e, UserExtRecord::kMessagesAt);
        add.uploads += GetU16(e, UserExtRecord::kUploadsAt);
        add.downloads += GetU16(e, UserExtRecord::kDownloadsAt);
        add.uploadsKB += static_cast<uint32_t>(GetI32(e, UserExtRecord::kUploadKbAt));
        add.downloadsKB += static_cast<uint32_t>(GetI32(e, UserExtRecord::kDownloadKbAt));
    }
    return add;
}

// SumRecords over mapped records; false when the file shrank under the
// mapping (sums is then left as it was). Nothing in this frame changes
// after sigsetjmp or has a destructor, so the jump back skips nothing.
bool SumMapped(const uint8_t* users, const uint8_t* ext, size_t extSize, int64_t count, Sums& sums) {
    sigjmp_buf back;
    if (sigsetjmp(back, 0) != 0) {
        gMappedReadReturn = nullptr;
        return false;
    }
    gMappedReadReturn = &back;
    sums = SumRecords(users, ext, extSize, count);
    gMappedReadReturn = nullptr;
    return true;
}

// Records [first, first + count) of an open file, mapped read-only with
// their pages already in place.
class MappedRecords {
public:
    MappedRecords(int fd, size_t recordSize, int64_t first, int64_t count) {
        static const int64_t kPage = ::sysconf(_SC_PAGESIZE);
        const int64_t begin = first * static_cast<int64_t>(recordSize);
        const int64_t mapAt = begin - begin % kPage;
        length_ = static_cast<size_t>(begin + count * static_cast<int64_t>(recordSize) - mapAt);
        void* at = ::mmap(nullptr, length_, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, mapAt);
        if (at == MAP_FAILED) return;
        base_ = static_cast<uint8_t*>(at);
        records_ = base_ + (begin - mapAt);
    }
    ~MappedRecords() {
        if (base_) ::munmap(base_, length_);
    }
    MappedRecords(const MappedRecords&) = delete;
    MappedRecords& operator=(const MappedRecords&) = delete;

    // Null when the file could not be mapped.
    const uint8_t* Records() const { return records_; }

private:
    uint8_t* base_ = nullptr;
    const uint8_t* records_ = nullptr;
    size_t length_ = 0;
};

// Users per window: the two files' mapped pages (at most 896 KB with the
// later releases' 320-byte USERSEXT records) are what the reading adds to
// the program's memory, whatever the size of the user base.
constexpr int64_t kWindowUsers = 2048;

// Sums the users whose records both files hold whole by their sizes as they
// are now, through mappings, and returns how many were read; 0 where the
// files cannot be mapped. The rest, if any (records cut short, a file
// shrunk during the scan), is the business of the reads that follow.
int64_t ScanMapped(RecordReader& users, RecordReader& usersExt, CallStats& s, ScanProgress& progress) {
    MappedReadGuard guard;
    if (!guard.Installed()) return 0;
    const size_t extSize = usersExt.RecordSize();
    int64_t read = 0;
    for (;;) {
        const int64_t total = users.file().Size() / static_cast<int64_t>(UserRecord::kSize);
        const int64_t whole = std::min(total, usersExt.file().Size() / static_cast<int64_t>(extSize));
        if (whole <= read) return read;
        while (read < whole) {
            const int64_t count = std::min(kWindowUsers, whole - read);
            MappedRecords u(users.file().fd(), UserRecord::kSize, read, count);
            MappedRecords e(usersExt.file().fd(), extSize, read, count);
            if (!u.Records() || !e.Records()) return read;
            for (int64_t done = 0; done < count;) {
                const int64_t stretch = std::min(count - done, progress.UntilDue());
                Sums sums;
                if (!SumMapped(u.Records() + done * static_cast<int64_t>(UserRecord::kSize),
                               e.Records() + done * static_cast<int64_t>(extSize), extSize, stretch, sums))
                    return read;
                sums.AddTo(s);
                done += stretch;
                read += stretch;
                progress.Advance(stretch, total);
            }
        }
    }
}

}  // namespace

void ScanUserBase(RecordReader& users, RecordReader& usersExt, CallStats& s, Console& console) {
    s.MessagesPosted = s.TotalCalls = s.Uploads = s.Downloads = s.UploadsKB = s.DownloadsKB = 0;
    ScanProgress progress(console);
    const int64_t mapped = ScanMapped(users, usersExt, s, progress);
    users.SkipRecords(mapped);
    usersExt.SkipRecords(mapped);
    // Record by record from here: what the mappings left, whose reads wait
    // for a record being written and report a file that ends inside one.
    while (!users.AtEnd()) {
        uint8_t flags = users.ReadRecord()[UserRecord::kFlagsAt];
        UserExtRecord ext = UserExtRecord::Decode(usersExt.ReadRecord());
        progress.Advance(1, users.RecordCount());
        if (flags & UserRecord::kNoStatistics) continue;
        s.MessagesPosted = WrapAdd(s.MessagesPosted, ext.MessagesPosted);
        s.Uploads = WrapAdd(s.Uploads, ext.Uploads);
        s.Downloads = WrapAdd(s.Downloads, ext.Downloads);
        s.UploadsKB = WrapAdd(s.UploadsKB, ext.UploadsKB);
        s.DownloadsKB = WrapAdd(s.DownloadsKB, ext.DownloadsKB);
    }
}

void ReadTotalCalls(RecordReader& sysInfo, CallStats& s) {
    s.TotalCalls = GetI32(sysInfo.ReadRecord(), SysInfoRecord::kTotalCallsAt);
}

}  // namespace vd
