#pragma once

// A moment of the host's local clock (the time zone TZ says) as an
// instant: a day and the minutes since its midnight, which may run past the
// day's end or before its start. Whether summer time is in force is the
// zone's to say; a time the clock skips in spring is the moment after.

#include <chrono>
#include <ctime>

namespace vd {

struct ZonedTime {
    std::time_t instant = 0;
    long utcOffset = 0;  // seconds east of UTC
};

ZonedTime OnLocalClock(std::chrono::sys_days day, int minutes);

}  // namespace vd
