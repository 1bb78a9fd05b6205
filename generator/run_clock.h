#pragma once

// The clock a run reads for the page's "Today" and "Yesterday": the
// system's, or the moment SOURCE_DATE_EPOCH gives (reproducible-builds.org:
// outputs made again from the same data are the same bytes; the tests fix
// the day with it).

#include <ctime>
#include <functional>
#include <string>

namespace vd {

using WallClock = std::function<std::time_t()>;

WallClock SystemClock();

// SOURCE_DATE_EPOCH's value (null or empty: not set) as the clock: a
// number of seconds since 1970, digits only. Returns why it is refused,
// or an empty text.
std::string TakeSourceDateEpoch(const char* value, WallClock& clock);

}  // namespace vd
