#pragma once

// Posting this board's calls to the network's data echo ([interbbs]
// post = yes), the last thing a run does, after its outputs are written.
//
// Each new call that the filters list (a hidden caller is never posted)
// becomes one message in the JAM base, oldest first, at most
// kMostPostsPerRun a run; the rest wait for the next. What is done with
// is remembered in the history's database (VARDO.DB, or --history FILE):
// each copy of a call by its log's day and its record (as the history
// knows a call), so the same log read again, or renamed at midnight,
// posts nothing twice. The first run that posts passes over the calls the
// logs hold then: only calls from after it are posted. A hidden caller's
// calls are passed over for good, so that showing the caller later posts
// none of them.
//
// Every message carries a MSGID made of the call alone, so a run stopped
// after its message reached the base but before it was remembered (a
// kill, a full disk) finds it there: the call is remembered then and the
// area named in the echotoss file again, never posted twice. A failure to
// post (the base locked past the wait, damaged, the disk full) leaves the
// base as it was and the call for a later run.

#include <chrono>
#include <string>
#include <vector>

#include "generator/call_filters.h"
#include "generator/history/history_run.h"
#include "generator/network_failure.h"
#include "generator/vardo_options.h"
#include "platform/file_system.h"

namespace vd {

inline constexpr int kMostPostsPerRun = 20;
inline constexpr std::string_view kPostingProgram = "Vardo 0.40";

struct PostingResult {
    int posted = 0;   // messages added to the base
    int found = 0;    // in the base already, from a run that was stopped
    int waiting = 0;  // new calls left to a later run, past kMostPostsPerRun
    bool began = false;  // posting began with this run: the calls of the logs were passed over
    std::vector<NetworkFailure> failures;  // in the order they happened; the first's code is the run's
};

// Posts the new calls of logs (both logs read wholly) that listed lists,
// as options.interbbs says, remembering them in options.history.Path().
PostingResult PostNewCalls(FileSystem& fs, const VardoOptions& options, const ListedCalls& listed,
                           const HistoryReading& logs, std::chrono::milliseconds lockWait = std::chrono::seconds(30));

// The console's line on what was posted ("■ Posted 2 calls to FSX_DAT"),
// CP437; empty when there is nothing to say.
std::string PostingSummary(const PostingResult& result, std::string_view tag);

}  // namespace vd
