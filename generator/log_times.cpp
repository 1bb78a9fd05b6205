#include "generator/log_times.h"

#include <algorithm>
#include <array>
#include <cerrno>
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
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

LocalTime ToLocalTime(std::time_t time) {
    std::tm tm{};
    if (!localtime_r(&time, &tm)) return {};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_gmtoff};
}

std::string IsoDate(const LocalTime& t) { return Format("%04d-%02d-%02d", t.year, t.month, t.day); }

std::string IsoDateTime(const LocalTime& t) {
    long offset = std::labs(t.utcOffset) / 60;
    return IsoDate(t) + Format("T%02d:%02d:%02d%c%02ld:%02ld", t.hour, t.minute, t.second, t.utcOffset < 0 ? '-' : '+',
                               offset / 60, offset % 60);
}

std::string LongDate(const LocalTime& t) {
    return Format("%s %d %s %d", kWeekdays[static_cast<size_t>(t.weekday) % 7], t.day,
                  kMonths[static_cast<size_t>(t.month - 1) % 12], t.year);
}

std::string ClockTime(const LocalTime& t) { return Format("%02d:%02d", t.hour, t.minute); }

LogTimes MakeLogTimes(std::time_t yesterdayChanged, std::time_t todayChanged) {
    return {ToLocalTime(yesterdayChanged), ToLocalTime(todayChanged), ToLocalTime(std::max(yesterdayChanged, todayChanged))};
}

std::time_t LastChange(const HostFile& file) {
    struct stat st {};
    if (file.fileSystem().Status(file.fd(), st) != 0)
        throw DosError(kAccessDenied, FileOp::Size, file.path().dosName, file.path().host.string(), std::strerror(errno));
    return st.st_mtim.tv_sec;
}

}  // namespace vd
