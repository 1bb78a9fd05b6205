#pragma once

// The network's callers as a bulletin model (LASTNET.ASC, .ANS, .AVT), in
// the look and colours of the last callers:
//
//   columns  width  content
//     1-22     22   the caller (slot 4)
//    24-45     22   the board called (slot 6)
//    47-65     19   the caller's location (slot 4)
//       67      1   "*" where the time is on the calling board's clock (slot 6)
//    68-79     12   when, " 4 Jan 19:04" (slot 4)
//
// with blanks between; the key to "*" under the table when a row has one,
// and the number of calls and boards read as its statistics.

#include <string>
#include <string_view>

#include "common/config_record.h"
#include "generator/bulletin_model.h"
#include "generator/log_times.h"
#include "generator/network_callers.h"
#include "generator/vardo_options.h"

namespace vd {

inline constexpr std::string_view kNetworkTitleText = "Vardo 0.40 - Across the network";
inline constexpr std::string_view kNetworkColumnTitles =
    "Caller                 Board                  Location             When";

// "4 Jan 19:04": the day, the month's short name and the time.
std::string NetworkTimeText(const LocalTime& t);

// The rows of reading.callers under the board's title (--title) or ours.
BulletinModel BuildNetworkBulletin(const NetworkReading& reading, const ConfigRecord& config, const VardoOptions& options);

}  // namespace vd
