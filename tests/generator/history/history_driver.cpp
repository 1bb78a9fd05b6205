// vd_history_driver: the history's units as a run will use them, in a
// process of their own, for the tests that kill, starve or lock a writer.
//
//   vd_history_driver store [--busy-ms MS] [--keep-days N] DB DIR
//       reads DIR/YESTER.BBS and DIR/TODAY.BBS as a run does (each log's
//       release from its size and records, its day from its time) and
//       stores their new calls in DB: "stored N" on standard output
//   vd_history_driver forget [--busy-ms MS] DB NAME
//       "forgot N"
//   vd_history_driver series DB YYYY-MM-DD
//       the series up to that day, one line each
//
// A failure of the history is its message on standard error and its exit
// code; a failed file operation elsewhere is reported as vardo reports it.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "common/call_log_check.h"
#include "common/host_release.h"
#include "generator/call_log.h"
#include "generator/history/history_logs.h"
#include "generator/history/history_series.h"
#include "generator/history/history_store.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"

namespace {

int Usage() {
    std::cerr << "usage: vd_history_driver store [--busy-ms MS] [--keep-days N] DB DIR\n"
                 "       vd_history_driver forget [--busy-ms MS] DB NAME\n"
                 "       vd_history_driver series DB YYYY-MM-DD\n";
    return 2;
}

vd::DosPath Path(const std::string& name) { return vd::DosPath{name, name}; }

int Report(const std::optional<vd::HistoryFailure>& failure) {
    if (!failure) return 0;
    std::cerr << failure->message << "\n";
    return failure->exitCode;
}

// The logs as a run opens them, each read as the release its size and
// records say.
std::vector<vd::HistoryLog> ReadLogs(vd::FileSystem& fs, const std::string& dir) {
    vd::HostFile yesterday = vd::HostFile::OpenForReading(fs, Path(dir + "/YESTER.BBS"));
    vd::HostFile today = vd::HostFile::OpenForReading(fs, Path(dir + "/TODAY.BBS"));
    const vd::CallLogEvidence evidence{vd::ClassifyCallLogSize(yesterday.Size()), vd::ClassifyCallLogSize(today.Size()),
                                       std::nullopt};
    const vd::CallLogReleases releases = vd::DecideCallLogReleases(std::nullopt, evidence, [&](vd::LogsToCheck which) {
        std::vector<vd::DosPath> logs;
        if (which != vd::LogsToCheck::Today) logs.push_back(yesterday.path());
        if (which != vd::LogsToCheck::Yesterday) logs.push_back(today.path());
        return vd::CheckCallLogRecords(fs, logs);
    });
    vd::CallLog yesterdayLog(std::move(yesterday), vd::CallLogRecord::Layout(releases.yesterday.release), vd::CallDay::Yesterday);
    vd::CallLog todayLog(std::move(today), vd::CallLogRecord::Layout(releases.today.release), vd::CallDay::Today);
    return vd::ReadHistoryLogs(yesterdayLog, todayLog);
}

void PrintSeries(const vd::HistorySeries& s) {
    std::cout << "start " << vd::DateText(s.start) << "\n";
    for (const vd::DayCount& d : s.perDay) std::cout << "day " << vd::DateText(d.day) << " " << d.calls << "\n";
    for (const vd::MonthCount& m : s.perMonth)
        std::cout << "month " << static_cast<int>(m.month.year()) << "-" << static_cast<unsigned>(m.month.month()) << " " << m.count << "\n";
    for (size_t h = 0; h < s.logonsByHour.size(); ++h) std::cout << "hour " << h << " " << s.logonsByHour[h] << "\n";
    for (const vd::TopCaller& c : s.topCallers) std::cout << "top " << vd::Cp437ToUtf8(c.name) << "\t" << c.calls << "\n";
    for (const vd::MonthCount& m : s.newUsers)
        std::cout << "new " << static_cast<int>(m.month.year()) << "-" << static_cast<unsigned>(m.month.month()) << " " << m.count << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string command = args[0];
    vd::HistorySettings settings;
    size_t at = 1;
    while (at + 1 < args.size() && args[at].starts_with("--")) {
        if (args[at] == "--busy-ms") settings.busyWait = std::chrono::milliseconds(std::atoi(args[at + 1].c_str()));
        else if (args[at] == "--keep-days") settings.keepDays = std::atoi(args[at + 1].c_str());
        else return Usage();
        at += 2;
    }
    if (args.size() != at + 2) return Usage();
    const std::string db = args[at], operand = args[at + 1];
    vd::PosixFileSystem fs;
    try {
        vd::HistoryStore store(fs, Path(db), settings);
        if (command == "store") {
            const vd::StoreOutcome outcome = store.Store(ReadLogs(fs, operand));
            if (outcome.failure) return Report(outcome.failure);
            std::cout << "stored " << outcome.added << "\n";
            return 0;
        }
        if (command == "forget") {
            const vd::ForgetOutcome outcome = store.Forget(vd::Utf8ToCp437(operand));
            if (outcome.failure) return Report(outcome.failure);
            std::cout << "forgot " << outcome.removed << "\n";
            return 0;
        }
        if (command == "series") {
            const std::optional<vd::CallDate> anchor = vd::ParseDateText(operand);
            if (!anchor) return Usage();
            const vd::SeriesOutcome outcome = vd::ReadSeries(store, vd::SeriesRequest{*anchor});
            if (outcome.failure) return Report(outcome.failure);
            if (outcome.series) PrintSeries(*outcome.series);
            return 0;
        }
    } catch (const vd::DosError& error) {
        vd::ReportRuntimeError(error, std::cerr);
        return error.code();
    }
    return Usage();
}
