#pragma once

// Which release of the host wrote its files. No file carries a version, so
// the release is told from the files' sizes, and the sysop may state it
// (--host-release) where they cannot tell.
//
// USERSEXT.BBS: 320-byte records (1.10 to 1.48) when its size is exactly
// 320 bytes for each USERS.BBS record, 192-byte records (1.02) otherwise.
//
// The call logs: each is read as its own release wherever it can tell:
// a size that only 106 divides is 1.02, one that only 128 divides is 1.48.
// On the day the host is upgraded from 1.02, YESTER.BBS holds 1.02 calls
// and TODAY.BBS 1.48 calls, and each is read as what it holds. Only a log
// whose size both divide (0, or a multiple of 6,784) or neither divides (a
// torn record) cannot tell: it follows the other log, then the user base
// (either unless its own records make sense only as the other release),
// then the records of both logs (1.48 when only the 1.48 reading gives
// every record valid length bytes).
//
// The BBS appends to TODAY.BBS, possibly in more than one write; a record
// caught half-written can give a size that only the other release divides.
// So a log's size that neither the other log's size nor the user base
// confirms is checked against its own records: when its reading gives a
// record an impossible length byte and the other reading does not, the
// other reading wins. And a log that does not fit its release is read like
// any log, so a record its writer completes within the reader's short wait
// is read whole.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/bbs_records.h"

namespace vd {

// "1.02" is 1.02; "1.10" to "1.48" read as 1.48; nothing else is a release.
std::optional<HostRelease> ParseHostRelease(std::string_view text);
const char* ReleaseName(HostRelease release);  // "1.02", "1.48"
HostRelease OtherRelease(HostRelease release);

// What a call log's size says on its own.
enum class LogSize { Only102, Only148, Either, Neither };
LogSize ClassifyCallLogSize(int64_t bytes);

// The release of USERSEXT.BBS's records, from the number of USERS.BBS
// records and USERSEXT.BBS's size.
HostRelease UsersExtRelease(int64_t users, int64_t usersExtBytes);

// Whether each reading of the call logs gives every whole record valid
// length bytes.
struct ReadingsValid {
    bool v102 = true;
    bool v148 = true;
    bool Of(HostRelease r) const { return r == HostRelease::V1_02 ? v102 : v148; }
};
// CheckCallLogRecords (common/call_log_check.h) finds them in the files.

struct CallLogEvidence {
    std::optional<LogSize> yesterday, today;  // none: the file could not be sized
    std::optional<HostRelease> userBase;      // none: not read, or no users
};

struct CallLogDecision {
    enum class By { Stated, LogSize, OtherLog, UserBase, Records };
    HostRelease release = HostRelease::V1_02;
    By by = By::Records;
    friend bool operator==(const CallLogDecision&, const CallLogDecision&) = default;
};

struct CallLogReleases {
    CallLogDecision yesterday, today;
};

// The records a check reads: one log's, or both.
enum class LogsToCheck { Yesterday, Today, Both };

// content is asked only where the sizes leave a release open or unconfirmed.
CallLogReleases DecideCallLogReleases(std::optional<HostRelease> stated, const CallLogEvidence& evidence,
                                      const std::function<ReadingsValid(LogsToCheck)>& content);

}  // namespace vd
