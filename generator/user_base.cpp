#include "generator/user_base.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stop_token>
#include <thread>

#include "common/bbs_records.h"
#include "common/le_bytes.h"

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

    bool None() const { return (messages | uploads | downloads | uploadsKB | downloadsKB) == 0; }

    void Add(const Sums& more) {
        messages += more.messages;
        uploads += more.uploads;
        downloads += more.downloads;
        uploadsKB += more.uploadsKB;
        downloadsKB += more.downloadsKB;
    }

    void AddTo(CallStats& s) const {
        s.MessagesPosted = WrapAdd(s.MessagesPosted, messages);
        s.Uploads = WrapAdd(s.Uploads, uploads);
        s.Downloads = WrapAdd(s.Downloads, downloads);
        s.UploadsKB = WrapAdd(s.UploadsKB, uploadsKB);
        s.DownloadsKB = WrapAdd(s.DownloadsKB, downloadsKB);
    }
};

// The percentage shown while the users are read: each whole percent once,
// at the first user that reaches it, however many users come at a time.
class ScanProgress {
public:
    explicit ScanProgress(Console& console) : console_(console) {}

    // count more users read, of total in the file as last seen.
    void Advance(int64_t count, int64_t total) {
        read_ += count;
        if (total_ < 0) {
            total_ = total;
        } else if (total != total_) {  // the file grew while we read
            total_ = total;
            Show(read_);
        }
        while (read_ >= nextChange_) Show(nextChange_);
    }

    // As the reading of the users is told (see SumUsers): shows, and reads on.
    bool operator()(int64_t count, int64_t total) {
        Advance(count, total);
        return true;
    }

private:
    // The percentage at the users-th user.
    void Show(int64_t users) {
        // Whole percent, truncated; in integers, so 29 of 100 shows 29, not 28.
        int64_t percent = total_ > 0 ? users * 100 / total_ : 0;
        console_.Progress(static_cast<int>(percent));
        // The first user count that shows percent + 1.
        nextChange_ = total_ > 0 ? ((percent + 1) * total_ + 99) / 100 : INT64_MAX;
    }

    Console& console_;
    int64_t read_ = 0;
    int64_t total_ = -1;
    int64_t nextChange_ = 1;
};

// The sums of count users from their records, read in step from the two
// files: the user-base flags and only the five fields of the statistics.
Sums SumRecords(const uint8_t* users, const uint8_t* ext, size_t extSize, size_t count) {
    Sums add;
    for (size_t i = 0; i < count; ++i, users += UserRecord::kSize, ext += extSize) {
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

// The users of the two readers to their end, a stretch at a time, their
// records read where they lie in the buffers. After each stretch
// read(count, total) is told how many were summed, of how many users the
// file holds as last seen; it returns false to stop early. Users whose
// extensions lie in a hole of USERSEXT.BBS (never written, all zeros) add
// nothing to any sum, and are passed by without reading either file: a
// sparse user base costs what its data costs. A hole is looked for at the
// start and after every stretch that added nothing (as one in a hole does),
// so a user base without holes pays nothing for the looks.
template <typename Read>
Sums SumUsers(RecordReader& users, RecordReader& usersExt, Read&& read) {
    Sums sums;
    const size_t extSize = usersExt.RecordSize();
    for (bool look = true;;) {
        if (const int64_t hole = look ? std::min(usersExt.HoleAhead(), users.Ahead()) : 0; hole > 0) {
            users.Skip(hole);
            usersExt.Skip(hole);
            if (!read(hole, users.RecordCount())) return sums;
            continue;
        }
        if (users.AtEnd()) break;
        std::span<const uint8_t> u = users.ReadRecords(SIZE_MAX);
        Sums stretch;
        for (size_t done = 0, count = u.size() / UserRecord::kSize; done < count;) {
            std::span<const uint8_t> e = usersExt.ReadRecords(count - done);
            const size_t pairs = e.size() / extSize;
            const Sums added = SumRecords(u.data() + done * UserRecord::kSize, e.data(), extSize, pairs);
            stretch.Add(added);
            sums.Add(added);
            done += pairs;
            if (!read(static_cast<int64_t>(pairs), users.RecordCount())) return sums;
        }
        look = stretch.None();
    }
    return sums;
}

// Two halves at once, the second by a thread of its own; the percentage
// shows the users in file order, so it is that of one reader, byte for byte,
// also when a read fails. An error in the first half is the one reported,
// as it comes first in the files.
constexpr size_t kHalfBuffer = 256;

Sums SumInTwoHalves(RecordReader& users, RecordReader& usersExt, ScanProgress& progress) {
    const int64_t half = users.RecordCount() / 2;
    RecordReader secondUsers(users, half);
    RecordReader secondExt(usersExt, half);
    // Each reader holds half the records one reader would: the memory of one.
    for (RecordReader* reader : {&users, &usersExt, &secondUsers, &secondExt}) reader->HoldAtMost(kHalfBuffer);
    users.StopAt(half);
    usersExt.StopAt(half);
    Sums second;
    int64_t secondCount = 0;
    std::exception_ptr secondError;
    // Asked to stop, and joined, when the first half fails.
    std::jthread helper([&](std::stop_token stop) {
        try {
            second = SumUsers(secondUsers, secondExt, [&](int64_t count, int64_t) {
                secondCount += count;
                return !stop.stop_requested();
            });
        } catch (...) {
            secondError = std::current_exception();
        }
    });
    Sums sums = SumUsers(users, usersExt, progress);
    helper.join();
    progress.Advance(secondCount, secondUsers.RecordCount());
    if (secondError) std::rethrow_exception(secondError);
    sums.Add(second);
    return sums;
}

}  // namespace

void ScanUserBase(RecordReader& users, RecordReader& usersExt, CallStats& s, Console& console, int64_t twoReadersFrom) {
    s.MessagesPosted = s.TotalCalls = s.Uploads = s.Downloads = s.UploadsKB = s.DownloadsKB = 0;
    ScanProgress progress(console);
    if (users.RecordCount() >= std::max<int64_t>(twoReadersFrom, 2)) {
        SumInTwoHalves(users, usersExt, progress).AddTo(s);
        return;
    }
    SumUsers(users, usersExt, progress).AddTo(s);
}

void ReadTotalCalls(RecordReader& sysInfo, CallStats& s) {
    s.TotalCalls = GetI32(sysInfo.ReadRecord(), SysInfoRecord::kTotalCallsAt);
}

}  // namespace vd
