#pragma once

// The calls of the board's history as the host's logs give them, and
// which of them a run has to store.
//
// The host writes a call's record when the caller logs off, appends it to
// TODAY.BBS, and at midnight renames that log to YESTER.BBS; no record
// carries an id or a date. So a call is known by its log's day and its
// record's contents: a day's log that holds a record n times stands for n
// calls of that day, and a run stores of each record only the copies
// beyond those the history already holds for that day (and beyond those
// that were forgotten on purpose). The same log read again, as TODAY.BBS
// or later as YESTER.BBS, in one run or in a hundred, adds nothing; a log
// that the host cuts or rewrites adds only records that no earlier reading
// of that day held; two identical records of one day (a caller who drops
// the line twice in a minute) are two calls. Records without a name (the
// zeros of a stretch never written) are no calls.
//
// A record is compared field by field as decoded (node, name, alias,
// location, baud, log-on and log-off times, activities), so the same call
// read from a log of release 1.02 and of 1.48 is the same call.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/bbs_records.h"
#include "common/local_clock.h"
#include "generator/log_times.h"

namespace vd {

// A day on the host's calendar.
using CallDate = std::chrono::sys_days;

CallDate DateOf(const LocalTime& t);
std::string DateText(CallDate day);                        // 2024-06-04
std::optional<CallDate> ParseDateText(std::string_view text);  // the same back; nothing for anything else

// One of the host's logs as a run read it: the day of its calls (the date
// the page gives the log) and every record in the log's order.
struct HistoryLog {
    CallDate day;
    HostRelease release = HostRelease::V1_02;
    std::vector<CallLogRecord> calls;
};

// Whether a record is a call at all: one with a name.
bool IsCall(const CallLogRecord& record);

// The fields that make a call the call it is, as one text: equal for two
// records exactly when every field the history keeps is equal.
std::string CallIdentity(const CallLogRecord& record);

// A short, stable fingerprint of a call of a day, for remembering a
// forgotten call without keeping its name.
int64_t CallFingerprint(CallDate day, const CallLogRecord& record);

// How many copies of each call (by CallIdentity) the history holds, or
// held and forgot, for one day.
using CallCopies = std::unordered_map<std::string, int64_t>;

// The positions in log.calls of the calls to store: of each record, the
// last copies beyond those already held (stored + forgotten, by identity),
// in the log's order.
std::vector<size_t> CallsToStore(const HistoryLog& log, const CallCopies& held);

// The clock's rule: the day and the minutes since its midnight (which may
// run past the day's end) to an instant. HostZone() is the host's own
// (the time zone the bulletins' dates are in).
using ZoneRule = std::function<ZonedTime(CallDate day, int minutes)>;
ZoneRule HostZone();

// When a call of a log of that day began and ended. The log-off is on the
// log's day; a log-on later in the day than the log-off was the day before
// (a call across midnight), as the bulletins read it. The times are not
// checked as clock times: 13:75 is 14:15.
struct CallTimes {
    ZonedTime logon, logoff;
};
CallTimes TimesOf(const CallLogRecord& record, CallDate day, const ZoneRule& zone);

}  // namespace vd
