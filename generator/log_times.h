#pragma once

// When the call logs last changed, as the host's local clock tells it: the
// date of a log is the day of its calls (the BBS renames TODAY.BBS to
// YESTER.BBS, which keeps the time), and the later of the two is when the
// listed data last changed. Nothing here reads the clock: a run without a
// new call writes the same page on the same day.

#include <ctime>
#include <string>

#include "platform/host_file.h"

namespace vd {

// A moment on the local clock.
struct LocalTime {
    int year = 1970, month = 1, day = 1;  // month 1-12
    int weekday = 4;                      // 0 = Sunday
    int hour = 0, minute = 0, second = 0;
    long utcOffset = 0;  // seconds east of UTC
};

LocalTime ToLocalTime(std::time_t time);

std::string IsoDate(const LocalTime& t);      // 2024-06-04
std::string IsoDateTime(const LocalTime& t);  // 2024-06-04T16:33:07+02:00
std::string LongDate(const LocalTime& t);     // Tuesday 4 June 2024
std::string ClockTime(const LocalTime& t);    // 16:33
std::string UtcOffsetText(const LocalTime& t);  // UTC+02:00, UTC-03:30, UTC

// Whether two moments fall on one date of the calendar.
bool SameDate(const LocalTime& a, const LocalTime& b);
// The calendar day before t's date, at midnight.
LocalTime DayBefore(const LocalTime& t);

struct LogTimes {
    LocalTime yesterday;  // YESTER.BBS last changed, or the day before today's
    LocalTime today;      // TODAY.BBS last changed
    LocalTime updated;    // the later of the two
};

// Yesterday's date is never today's or later: where its log says so, it is
// the day before today's.
LogTimes MakeLogTimes(std::time_t yesterdayChanged, std::time_t todayChanged);

// When an open file's contents last changed, through its file system.
std::time_t LastChange(const HostFile& file);

}  // namespace vd
