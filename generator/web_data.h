#pragma once

#include <string_view>

#include "generator/call_stats.h"
#include "generator/caller_line.h"
#include "generator/history/history_series.h"
#include "generator/last_callers.h"
#include "generator/log_times.h"
#include "generator/network_callers.h"

namespace vd {

// What the web page and the JSON are made from: the rows of the bulletin
// in the web outputs' columns and the calls behind them, with their days,
// the statistics, the network's callers where they were read, and the
// history.
struct WebData {
    const LastCallers& callers;
    const CallStats& stats;
    bool quickMode;          // the user base's numbers are unknown
    CallerColumns columns;   // what the web outputs show of a caller (--web-names, --web-hide)
    std::string_view title;  // UTF-8, never blank
    LogTimes times;
    LocalTime now;  // when the outputs are made: what the page's "Today" and "Yesterday" are true of
    const NetworkReading* network = nullptr;  // read for this run ([interbbs] read = yes), or none
    // With --history: its numbers, or null when it holds no call yet or
    // could not be read.
    bool keepsHistory = false;
    const HistorySeries* history = nullptr;
};

}  // namespace vd
