/*
 * Turns the change times of the two call logs into local dates and writes them in the forms the
 * outputs use. LastChange reads a time from an open log, MakeLogTimes converts the pair through
 * ToLocalTime and keeps yesterday before today, and the text functions format the result. A
 * LocalTime carries its own UTC offset, so formatting doesn't consult the time zone again.
 */
#include "generator/log_times.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_error.h"

namespace vd {

namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

std::string Format(const char* format, auto... values) {
    // Enough for the longest date, such as "Wednesday 30 September 2024"; snprintf would cut a
    // longer text instead of overrunning.
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

LocalTime DayBefore(const LocalTime& t) {
    using namespace std::chrono;
    // Counting in days lets the calendar handle month ends and leap years: 1 March 2024 gives 29
    // February. The weekday is worked out anew from the same day, while the UTC offset is taken
    // over from t.
    const sys_days day = sys_days{year{t.year} / static_cast<unsigned>(t.month) / static_cast<unsigned>(t.day)} - days{1};
    const year_month_day date{day};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(weekday{day}.c_encoding()),
            0, 0, 0, t.utcOffset};
}

bool SameDate(const LocalTime& a, const LocalTime& b) { return a.year == b.year && a.month == b.month && a.day == b.day; }

LocalTime ToLocalTime(std::time_t time) {
    std::tm tm{};
    // A time that can't be converted gives the defaults, Thursday 1 January 1970 at midnight UTC.
    if (!localtime_r(&time, &tm)) return {};
    // std::tm counts years from 1900 and months from 0; LocalTime holds both as written.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_gmtoff};
}

std::string IsoDate(const LocalTime& t) { return Format("%04d-%02d-%02d", t.year, t.month, t.day); }

std::string IsoDateTime(const LocalTime& t) {
    // The sign is printed separately, so the division works on the size alone: -12600 seconds are
    // 210 minutes, written "-03:30".
    long offset = std::labs(t.utcOffset) / 60;
    return IsoDate(t) + Format("T%02d:%02d:%02d%c%02ld:%02ld", t.hour, t.minute, t.second, t.utcOffset < 0 ? '-' : '+',
                               offset / 60, offset % 60);
}

std::string LongDate(const LocalTime& t) {
    // The remainders keep both indexes inside their tables, whatever the fields hold.
    return Format("%s %d %s %d", kWeekdays[static_cast<size_t>(t.weekday) % 7], t.day,
                  kMonths[static_cast<size_t>(t.month - 1) % 12], t.year);
}

std::string ClockTime(const LocalTime& t) { return Format("%02d:%02d", t.hour, t.minute); }

std::string UtcOffsetText(const LocalTime& t) {
    // Any zone at offset zero reads "UTC", not only UTC itself.
    if (t.utcOffset == 0) return "UTC";
    const long minutes = std::labs(t.utcOffset) / 60;
    return Format("UTC%c%02ld:%02ld", t.utcOffset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

LogTimes MakeLogTimes(std::time_t yesterdayChanged, std::time_t todayChanged) {
    // The later time is chosen from the logs' own times, before yesterday's date is corrected
    // below, so the correction never changes "updated".
    LogTimes times{ToLocalTime(yesterdayChanged), ToLocalTime(todayChanged),
                   ToLocalTime(std::max(yesterdayChanged, todayChanged))};
    // Logs copied without their times, or one restored from a backup, can
    // put yesterday's log on today's day or later: its calls are still the
    // day before today's.
    auto date = [](const LocalTime& t) { return std::array{t.year, t.month, t.day}; };
    // Arrays compare year first, then month, then day. If both logs changed on 4 June, yesterday
    // becomes 3 June at midnight.
    if (date(times.yesterday) >= date(times.today)) times.yesterday = DayBefore(times.today);
    return times;
}

std::time_t LastChange(const HostFile& file) {
    struct stat st {};
    if (file.fileSystem().Status(file.fd(), st) != 0)
        throw DosError::FromErrno(FileOp::Size, file.path(), errno);
    // Whole seconds only; the fraction is dropped.
    return st.st_mtim.tv_sec;
}

}  // namespace vd
