#include "generator/user_base.h"

#include <cstdint>

#include "generator/bbs_records.h"
#include "common/le_bytes.h"

namespace vd {

namespace {

// Plain 32-bit sums that wrap around, as the totals always did.
int32_t WrapAdd(int32_t total, int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(value));
}

}  // namespace

void ScanUserBase(RecordReader& users, RecordReader& usersExt, CallStats& s, Console& console) {
    s.MessagesPosted = s.TotalCalls = s.Uploads = s.Downloads = s.UploadsKB = s.DownloadsKB = 0;
    // The percentage only changes every hundredth of the file; between
    // those records nothing is computed or written.
    int64_t read = 0;
    int64_t total = -1;
    int64_t nextChange = 0;
    while (!users.AtEnd()) {
        uint8_t flags = users.ReadRecord()[UserRecord::kFlagsAt];
        UserExtRecord ext = UserExtRecord::Decode(usersExt.ReadRecord());
        ++read;
        if (users.RecordCount() != total) {  // the file grew while we read
            total = users.RecordCount();
            nextChange = read;
        }
        if (read >= nextChange) {
            // Whole percent, truncated; in integers, so 29 of 100 shows 29, not 28.
            int64_t percent = total > 0 ? read * 100 / total : 0;
            console.Progress(static_cast<int>(percent));
            // The first record count that shows percent + 1.
            nextChange = total > 0 ? ((percent + 1) * total + 99) / 100 : INT64_MAX;
        }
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
