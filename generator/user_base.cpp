#include "generator/user_base.h"

#include <algorithm>
#include <cstdint>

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

}  // namespace

void ScanUserBase(RecordReader& users, RecordReader& usersExt, CallStats& s, Console& console) {
    s.MessagesPosted = s.TotalCalls = s.Uploads = s.Downloads = s.UploadsKB = s.DownloadsKB = 0;
    ScanProgress progress(console);
    const size_t extSize = usersExt.RecordSize();
    // A stretch of users at a time, as many as the buffers hold up to the
    // next change of the percentage, their records read where they lie.
    while (!users.AtEnd()) {
        std::span<const uint8_t> u = users.ReadRecords(static_cast<size_t>(progress.UntilDue()));
        for (size_t done = 0, count = u.size() / UserRecord::kSize; done < count;) {
            std::span<const uint8_t> e = usersExt.ReadRecords(count - done);
            const size_t pairs = e.size() / extSize;
            SumRecords(u.data() + done * UserRecord::kSize, e.data(), extSize, pairs).AddTo(s);
            done += pairs;
            progress.Advance(static_cast<int64_t>(pairs), users.RecordCount());
        }
    }
}

void ReadTotalCalls(RecordReader& sysInfo, CallStats& s) {
    s.TotalCalls = GetI32(sysInfo.ReadRecord(), SysInfoRecord::kTotalCallsAt);
}

}  // namespace vd
