#pragma once

// The host's logs as the history takes them: every call of each, not only
// the newest that the bulletins show.

#include <optional>
#include <vector>

#include "generator/call_log.h"
#include "generator/history/history_calls.h"
#include "generator/log_times.h"

namespace vd {

// Every call of a log the run has open, in the log's order, as a log of
// that day. A stretch never written (zeros, or a hole the file system
// keeps) holds no call and is passed over without being read. Nothing when
// the log kept being cut while it was read: a later run reads it whole.
std::optional<HistoryLog> ReadHistoryLog(CallLog& log, CallDate day);

// Yesterday's and today's log as the history takes them, each with its day
// as the page dates it (log_times.h): what HistoryStore::Store is given.
// A log that kept being cut is left out.
std::vector<HistoryLog> ReadHistoryLogs(CallLog& yesterday, CallLog& today);

}  // namespace vd
