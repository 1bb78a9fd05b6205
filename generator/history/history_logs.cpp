/*
 * Reads the BBS's call logs into dated lists of calls. ReadHistoryLogs dates both logs from their
 * last changes before reading either, and leaves out one that ReadHistoryLog gives up on.
 */
#include "generator/history/history_logs.h"

namespace vd {

namespace {

// Readings of a log before the history gives up on one that keeps being
// cut while it is read.
constexpr int kLogLooks = 3;

}  // namespace

std::optional<HistoryLog> ReadHistoryLog(CallLog& log, CallDate day) {
    const HostRelease release = log.layout().size == CallLogRecord::kLayout102.size ? HostRelease::V1_02 : HostRelease::V1_48;
    for (int look = 1; look <= kLogLooks; ++look) {
        // Each look starts an empty list, so calls from a reading that was cut short are not
        // counted again.
        HistoryLog read{day, release, {}};
        const bool whole = log.Forward(0, [&](const CallRun& run) {
            CallLogRecord record = CallLogRecord::Decode(run.bytes, log.layout());
            if (!IsCall(record)) return true;
            // A run stands for count equal records, and each must be its own entry because
            // CallsToStore counts copies.
            for (int64_t k = 0; k < run.count; ++k) read.calls.push_back(record);
            return true;
        });
        if (whole) return read;
        if (look < kLogLooks) log.LookAgain();
    }
    return std::nullopt;
}

std::vector<HistoryLog> ReadHistoryLogs(CallLog& yesterday, CallLog& today) {
    const LogTimes times = MakeLogTimes(LastChange(yesterday.file()), LastChange(today.file()));
    std::vector<HistoryLog> logs;
    if (auto log = ReadHistoryLog(yesterday, DateOf(times.yesterday))) logs.push_back(std::move(*log));
    if (auto log = ReadHistoryLog(today, DateOf(times.today))) logs.push_back(std::move(*log));
    return logs;
}

}  // namespace vd
