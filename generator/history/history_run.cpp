/*
 * Joins the board's logs, the history store and the counted series for one run. ReadForHistory
 * comes first and turns a failed read into a message; UpdateHistory takes its result, stores the
 * calls and counts the series if asked. ForgetCallers stands apart and gives an exit code.
 * Failures of these steps travel as values, for the caller to report.
 */
#include "generator/history/history_run.h"

#include <ostream>

#include "generator/history/history_logs.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"

namespace vd {

HistorySettings SettingsOf(const HistoryOptions& options) {
    HistorySettings settings;
    settings.keepDays = options.keepDays;
    return settings;
}

HistoryReading ReadForHistory(CallLog& yesterday, CallLog& today) {
    HistoryReading reading;
    try {
        // When this throws, nothing is assigned: logs stays empty, even if only one of the two
        // could not be read.
        reading.logs = ReadHistoryLogs(yesterday, today);
    } catch (const DosError& error) {
        std::string named = EscapeControls(error.dosName());
        if (!error.hostPath().empty() && error.hostPath() != error.dosName()) named += " (" + EscapeControls(error.hostPath()) + ")";
        reading.failure = HistoryFailure{"History: cannot read the calls of " + named + ": " + EscapeControls(error.reason()) +
                                         "\nNothing was stored; a later run stores the calls that the BBS's logs still hold."};
        reading.error = error;
    }
    return reading;
}

HistoryUpdate UpdateHistory(FileSystem& fs, const HistoryOptions& options, const HistoryReading& reading,
                            const std::optional<SeriesRequest>& count) {
    HistoryStore store(fs, options.Path(), SettingsOf(options));
    HistoryUpdate update;
    // After a failed read Store is not tried, but the series below is still counted from what the
    // history already holds.
    update.failure = reading.failure ? reading.failure : store.Store(reading.logs).failure;
    if (count) {
        SeriesOutcome counted = ReadSeries(store, *count);
        update.series = std::move(counted.series);
        if (!update.failure) update.failure = std::move(counted.failure);
    }
    return update;
}

int ForgetCallers(FileSystem& fs, const HistoryOptions& options, bool quiet, TextOut out, TextOut err) {
    HistoryStore store(fs, options.Path(), SettingsOf(options));
    // Forget commits one name at a time, so a failure at the third name leaves the first two
    // forgotten and the rest untried.
    for (const std::string& name : options.forget) {
        const ForgetOutcome outcome = store.Forget(name);
        if (outcome.failure) {
            err << outcome.failure->message << "\n" << std::flush;
            return outcome.failure->exitCode;
        }
        if (!quiet)
            out << "Forgot " << outcome.removed << (outcome.removed == 1 ? " call" : " calls") << " of "
                << EscapeControls(Cp437ToUtf8(name)) << " in " << EscapeControls(store.file().dosName) << ".\n";
    }
    out << std::flush;
    return 0;
}

}  // namespace vd
