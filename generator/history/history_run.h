#pragma once

// What a run of vardo does with the board's history, as the options ask:
// the calls of both logs are read when the logs are, kept after the
// bulletins are written (a failure is reported then, with its own exit
// code, and never keeps a bulletin from being written), and --forget
// forgets and does nothing else.

#include <optional>
#include <vector>

#include "generator/call_log.h"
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

// Stores what was read; the failure to report, if any.
std::optional<HistoryFailure> KeepHistory(FileSystem& fs, const HistoryOptions& options, const HistoryReading& reading);

// --forget NAME...: forgets each and says how many calls went, on out
// (nothing when quiet); the exit code.
int ForgetCallers(FileSystem& fs, const HistoryOptions& options, bool quiet, TextOut out, TextOut err);

}  // namespace vd
