#pragma once

// What a run of vardo does with the board's history, as the options ask:
// the calls of both logs are read when the logs are and kept before the
// outputs are made where the page, the JSON or the history bulletin count
// them (so that they count the run's own calls), while the outputs are
// written where none does; a failure of the history is reported after
// every output is written, with its own exit code, and never keeps an
// output from being written. --forget forgets and does nothing else.

#include <optional>
#include <vector>

#include "generator/call_log.h"
#include "generator/history/history_series.h"
#include "generator/history/history_store.h"
#include "generator/vardo_options.h"
#include "platform/dos_error.h"
#include "platform/text_out.h"

namespace vd {

HistorySettings SettingsOf(const HistoryOptions& options);

// Both logs wholly, for the history; a log that could not be read for it
// is a failure to report after the bulletins.
struct HistoryReading {
    std::vector<HistoryLog> logs;
    std::optional<HistoryFailure> failure;
    std::optional<DosError> error;  // the failed read behind it
};
HistoryReading ReadForHistory(CallLog& yesterday, CallLog& today);

// What the outputs get of the history, and the failure to report after
// them.
struct HistoryUpdate {
    // The series, when asked for: none when the history holds no call up
    // to the day counted, or cannot be read.
    std::optional<HistorySeries> series;
    std::optional<HistoryFailure> failure;  // the first, when several
};

// Stores what was read, then counts the series (when count asks for them)
// from what the history holds then: after a failure to store, what it
// held before; after a failure to read, nothing.
HistoryUpdate UpdateHistory(FileSystem& fs, const HistoryOptions& options, const HistoryReading& reading,
                            const std::optional<SeriesRequest>& count);

// --forget NAME...: forgets each and says how many calls went, on out
// (nothing when quiet); the exit code.
int ForgetCallers(FileSystem& fs, const HistoryOptions& options, bool quiet, TextOut out, TextOut err);

}  // namespace vd
