#include "user_base.h"

#include "bbs_records.h"
#include "le_bytes.h"

namespace vd {

namespace {

// Plain 32-bit sums that wrap around, as the totals always did.
int32_t WrapAdd(int32_t total, int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(value));
}

}  // namespace

void ScanUserBase(RecordReader& users, RecordReader& usersExt, CallStats& s, Console& console) {
    s.MessagesPosted = s.TotalCalls = s.Uploads = s.Downloads = s.UploadsKB = s.DownloadsKB = 0;
    int64_t read = 0;
    while (!users.AtEnd()) {
        uint8_t flags = users.ReadRecord()[UserRecord::kFlagsAt];
        UserExtRecord ext = UserExtRecord::Decode(usersExt.ReadRecord());
        ++read;
        int64_t total = users.RecordCount();
        // Whole percent, truncated; in integers, so 29 of 100 shows 29, not 28.
        console.Progress(total > 0 ? static_cast<int>(read * 100 / total) : 0);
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
