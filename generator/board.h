#pragma once

// The board's data for one run, read from the BBS's files: the first of a
// run's three steps (read, compose, write).

#include <ctime>
#include <optional>

#include "common/config_record.h"
#include "common/host_release.h"
#include "generator/call_filters.h"
#include "generator/call_stats.h"
#include "generator/history/history_run.h"
#include "generator/log_times.h"
#include "generator/network_callers.h"

namespace vd {

class Console;
class DirectoryHandles;

struct Board {
    CallStats stats;            // the day counts; the rest outside quick mode
    ListedCalls calls;          // the listed calls, settled, oldest first
    CallLogReleases releases;   // as which release each log was read
    LogTimes times;             // when the logs last changed; read only when asked
    HistoryReading history;     // every call of both logs; read only for --history or posting
    std::optional<NetworkReading> network;  // the network's callers; read only when shown
    // What the outputs show of the history, counted once the run's new
    // calls are kept (UpdateHistory); none without --history or an output
    // that shows it, before the history holds a call, or when it cannot
    // be read.
    std::optional<HistorySeries> historySeries;
};

// What a run asks of the board.
struct BoardReading {
    bool quickMode = false;                  // leave the user base and SYSINFO.BBS unread
    std::optional<HostRelease> hostRelease;  // as stated (--host-release)
    CallFilters filters;
    bool logTimes = false;                   // an output shows when the logs changed, or the history dates them
    bool history = false;                    // every call of both logs, for the history or posting
    const InterBbsSettings* network = nullptr;  // read the network's callers from its base
    std::time_t now = 0;                     // the run's time, for the network's calls
};

// Reads the user base (outside quick mode), the excluded users (when the
// filters ask for them) and the two call logs, as many of their calls as
// MaxCallers can show, and the network's callers when asked, with the
// phases on the console; the directories on the way are walked once, and
// held in handles. Failed file operations throw DosError; the network's
// base is the exception (NetworkReading::failure).
Board ReadBoard(DirectoryHandles& handles, Console& console, const ConfigRecord& config, const BoardReading& reading);

}  // namespace vd
