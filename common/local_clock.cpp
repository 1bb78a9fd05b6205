/*
 * Lets mktime turn a day and a count of minutes into an instant and its UTC offset.
 */
#include "common/local_clock.h"

namespace vd {

ZonedTime OnLocalClock(std::chrono::sys_days day, int minutes) {
    const std::chrono::year_month_day date{day};
    std::tm tm{};
    tm.tm_year = static_cast<int>(date.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    // mktime carries the excess into the date: 1500 becomes 01:00 the next day.
    tm.tm_min = minutes;
    tm.tm_isdst = -1;
    const std::time_t instant = std::mktime(&tm);
    return ZonedTime{instant, tm.tm_gmtoff};
}

}  // namespace vd
