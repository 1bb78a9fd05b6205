#pragma once

#include <cstdint>

#include "common/record_file.h"
#include "generator/call_stats.h"
#include "generator/console.h"

namespace vd {

// Users from which the user base is read by several readers at once, on
// whole records, each of its own part: below it, starting a second costs
// more than it saves. Each reader takes at least half as many users, and
// there are never more of them than kMostReaders nor than the cores the
// run can keep busy (platform/cores.h).
inline constexpr int64_t kTwoReadersFrom = 20000;
inline constexpr int kMostReaders = 8;

// How many readers read a user base of users users, with cores to spare.
int ReadersFor(int64_t users, int64_t twoReadersFrom, int cores);

// Sums the statistics of every user not flagged out, reading USERS.BBS and
// USERSEXT.BBS in step, and shows the percentage read on the console. A
// user base of at least twoReadersFrom users is read by as many readers as
// ReadersFor gives for the cores the run has to spare now; the sums, the
// percentages shown and the errors are those of one reader.
void ScanUserBase(RecordReader& users, RecordReader& usersExt, CallStats& stats, Console& console,
                  int64_t twoReadersFrom = kTwoReadersFrom);
// The same by that many readers (at most kMostReaders, and no more than
// there are users).
void ScanUserBaseWith(RecordReader& users, RecordReader& usersExt, CallStats& stats, Console& console, int readers);

// TotalCalls from the first record of SYSINFO.BBS.
void ReadTotalCalls(RecordReader& sysInfo, CallStats& stats);

}  // namespace vd
