#pragma once

// A board's history of many days, made up, for the pages and pictures of
// the history (the browser's tests, the demo, the README's pictures) and
// vdbbs history: the callers of board_callers.h joining one after another
// on days of their own (the first call of each flagged N), more calls on weekends and as
// the board grows, most of them in the evening. The same days and seed
// always give the same calls.

#include <chrono>
#include <cstdint>
#include <vector>

#include "common/bbs_records.h"

namespace vd {

struct MadeUpDay {
    std::chrono::sys_days day;          // the log's day
    std::vector<CallLogRecord> calls;   // in the order of their log-offs
};

// Each day from first to last, both included.
std::vector<MadeUpDay> MadeUpHistory(std::chrono::sys_days first, std::chrono::sys_days last, uint32_t seed = 29);

}  // namespace vd
