#pragma once

#include <cstdint>

#include "common/record_file.h"
#include "generator/call_stats.h"
#include "generator/console.h"

namespace vd {

// Users from which the user base is read in two halves at once, by two
// threads: below it, starting the second costs more than it saves.
inline constexpr int64_t kTwoReadersFrom = 20000;

// Sums the statistics of every user not flagged out, reading USERS.BBS and
// USERSEXT.BBS in step, and shows the percentage read on the console. A
// user base of at least twoReadersFrom users is read in two halves at
// once; the sums, the percentages shown and the errors are those of one
// reader.
void ScanUserBase(RecordReader& users, RecordReader& usersExt, CallStats& stats, Console& console,
                  int64_t twoReadersFrom = kTwoReadersFrom);

// TotalCalls from the first record of SYSINFO.BBS.
void ReadTotalCalls(RecordReader& sysInfo, CallStats& stats);

}  // namespace vd
