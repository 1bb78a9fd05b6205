#pragma once

#include "generator/call_stats.h"
#include "generator/console.h"
#include "common/record_file.h"

namespace vd {

// Sums the statistics of every user not flagged out, reading USERS.BBS and
// USERSEXT.BBS in step, and shows the percentage read on the console.
void ScanUserBase(RecordReader& users, RecordReader& usersExt, CallStats& stats, Console& console);

// TotalCalls from the first record of SYSINFO.BBS.
void ReadTotalCalls(RecordReader& sysInfo, CallStats& stats);

}  // namespace vd
