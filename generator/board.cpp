#include "generator/board.h"

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/bbs_records.h"
#include "common/call_log_check.h"
#include "common/record_file.h"
#include "generator/call_log.h"
#include "generator/console.h"
#include "generator/user_base.h"
#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/host_path.h"

namespace vd {

namespace {

// Looks of the logs before a run gives up on one that keeps being cut
// while it is read.
constexpr int kLogLooks = 5;

// A configured directory, a backslash and the file name, used as stored.
DosPath FileIn(const ConfigRecord::Path& directory, std::string_view name, FileOp op) {
    return ResolveDosName(directory.text + "\\" + std::string(name), op);
}

// The same, or nothing for a drive that is not mapped: its own open
// reports that, in its turn.
std::optional<DosPath> TryFileIn(const ConfigRecord::Path& directory, std::string_view name) {
    return TryResolveDosName(directory.text + "\\" + std::string(name));
}

// A file opened early, or nothing when it cannot be: its own open reports
// that later, in its turn.
std::optional<HostFile> TryOpenEarly(DirectoryHandles& handles, const ConfigRecord::Path& directory, std::string_view name) {
    std::optional<DosPath> path = TryFileIn(directory, name);
    if (!path) return std::nullopt;
    Result<HostFile> file = HostFile::TryOpenForReading(handles, *path);
    if (!file) return std::nullopt;
    return std::move(*file);
}

std::optional<LogSize> Classified(std::optional<HostFile>& file) {
    if (!file) return std::nullopt;
    return ClassifyCallLogSize(file->Size());
}

// A log of the other release than the one stated ends inside a record of
// the stated one; say so rather than only where it ends.
[[noreturn]] void ReportTornLog(const DosError& error, const CallLogDecision& decision, LogSize sizeSays) {
    const HostRelease other = OtherRelease(decision.release);
    const bool otherBySize = sizeSays == (other == HostRelease::V1_02 ? LogSize::Only102 : LogSize::Only148);
    if (error.code() != kReadPastEnd || !otherBySize || decision.by != CallLogDecision::By::Stated) throw error;
    std::string reason = "its size fits only the " + std::to_string(CallLogRecord::Layout(other).size) +
                         "-byte records of release " + ReleaseName(other) + ", not release " +
                         ReleaseName(decision.release) + " as --host-release says";
    // Where it ends still tells a torn log of this release from a log of the other.
    reason += "; read as " + std::string(ReleaseName(decision.release)) + ", " + error.reason();
    throw DosError::WithCode(error.op(), DosPath{error.dosName(), error.hostPath()}, error.code(), reason);
}

CallLog LookAtCallLog(HostFile file, const CallLogDecision& decision, CallDay day) {
    const LogSize sizeSays = ClassifyCallLogSize(file.Size());
    try {
        return CallLog(std::move(file), CallLogRecord::Layout(decision.release), day);
    } catch (const DosError& error) {
        ReportTornLog(error, decision, sizeSays);
    }
}

void RelookAtCallLog(CallLog& log, const CallLogDecision& decision) {
    const LogSize sizeSays = ClassifyCallLogSize(log.Bytes());
    try {
        log.LookAgain();
    } catch (const DosError& error) {
        ReportTornLog(error, decision, sizeSays);
    }
}

// One reading of the board: the phases in their order, each adding to it.
class BoardReader {
public:
    BoardReader(DirectoryHandles& handles, Console& console, const ConfigRecord& config, const BoardReading& reading)
        : handles_(handles), fs_(handles.fileSystem()), console_(console), config_(config), reading_(reading) {}

    Board Read() {
        if (reading_.quickMode) console_.Line("\xFE Quick mode - Not reading user base");
        else ReadUserBase();

        if (reading_.filters.hideExcluded) ReadExcludedUsers();
        else board_.calls = ListedCalls(reading_.filters, {});

        ReadCallLogs();
        board_.calls.Settle();
        if (reading_.network) {
            board_.network = ReadNetwork(fs_, console_, *reading_.network, reading_.now);
            if (!board_.network->failure) console_.Line(NetworkSummary(*board_.network));
        }
        return std::move(board_);
    }

private:
    void ReadUserBase() {
        RecordReader users(Open(config_.UserbasePath, "USERS.BBS"), UserRecord::kSize);
        HostFile extFile = Open(config_.UserbasePath, "USERSEXT.BBS");
        HostRelease extRelease = UsersExtRelease(users.RecordCount(), extFile.Size());
        if (users.RecordCount() > 0) userBaseRelease_ = extRelease;
        // A stated release is taken at its word: a file too short for it
        // fails as a read past its end.
        RecordReader usersExt(std::move(extFile), UserExtRecord::Size(reading_.hostRelease.value_or(extRelease)));
        console_.InPlace("\xFE Reading userbase");
        ScanUserBase(users, usersExt, board_.stats, console_);
        users.Close();
        usersExt.Close();
        console_.ClearRow();

        RecordReader sysInfo(Open(config_.EzycomPath, "SYSINFO.BBS"), SysInfoRecord::kSize);
        ReadTotalCalls(sysInfo, board_.stats);
        sysInfo.Close();
    }

    // The names the sysop flagged "exclude user": read from USERS.BBS only
    // when asked for, in quick mode too.
    void ReadExcludedUsers() {
        RecordReader users(Open(config_.UserbasePath, "USERS.BBS"), UserRecord::kSize);
        std::unordered_set<std::string> excluded = ExcludedUserNames(users);
        users.Close();
        board_.calls = ListedCalls(reading_.filters, std::move(excluded));
    }

    void ReadCallLogs() {
        CallStats& stats = board_.stats;
        stats.YesterdayCalls = stats.TodayCalls = 0;
        console_.InPlace("\xFE Reading yesterday's callers");
        // Each log is read as its own release, both chosen once YESTER.BBS
        // is open; TODAY.BBS is opened here too, for its size, and read in
        // its turn (one that cannot be opened now is opened again then, to
        // report why).
        HostFile yesterday = Open(config_.EzycomPath, "YESTER.BBS");
        std::optional<HostFile> today = TryOpenEarly(handles_, config_.EzycomPath, "TODAY.BBS");
        CallLogEvidence evidence{ClassifyCallLogSize(yesterday.Size()), Classified(today), userBaseRelease_};
        const CallLogReleases releases = DecideCallLogReleases(reading_.hostRelease, evidence, [&](LogsToCheck which) {
            std::vector<DosPath> logs;
            if (which != LogsToCheck::Today) logs.push_back(yesterday.path());
            if (which != LogsToCheck::Yesterday)
                if (auto todayPath = TryFileIn(config_.EzycomPath, "TODAY.BBS")) logs.push_back(*todayPath);
            return CheckCallLogRecords(fs_, logs);
        });
        board_.releases = releases;
        CallLog yesterdayLog = LookAtCallLog(std::move(yesterday), releases.yesterday, CallDay::Yesterday);
        console_.ClearRow();
        console_.InPlace("\xFE Reading today's callers");
        CallLog todayLog =
            LookAtCallLog(today ? std::move(*today) : Open(config_.EzycomPath, "TODAY.BBS"), releases.today, CallDay::Today);
        // Only the lines that can be shown are read; MaxCallers counts them.
        for (int look = 1;; ++look) {
            CallLog* cut = ListNewestCalls(yesterdayLog, todayLog, board_.calls, config_.MaxCallers);
            if (!cut) break;
            // Cut while read (the BBS's day rollover): read as it is now.
            if (look == kLogLooks)
                throw DosError::WithCode(FileOp::Read, cut->path(), kReadPastEnd,
                                         "the file was cut short again and again while it was read");
            board_.calls.Forget();
            RelookAtCallLog(yesterdayLog, releases.yesterday);
            RelookAtCallLog(todayLog, releases.today);
        }
        // The day's calls are the log's whole records, counted in 16 bits
        // as they always were.
        stats.YesterdayCalls = static_cast<int16_t>(yesterdayLog.Records());
        stats.TodayCalls = static_cast<int16_t>(todayLog.Records());
        // Every call of both logs, not only the listed ones.
        if (reading_.history) board_.history = ReadForHistory(yesterdayLog, todayLog);
        if (reading_.logTimes) {
            const std::time_t yesterdayChanged = LastChange(yesterdayLog.file());
            board_.times = MakeLogTimes(yesterdayChanged, LastChange(todayLog.file()));
        }
        yesterdayLog.Close();
        todayLog.Close();
        console_.ClearRow();
    }

    // A file of the board, opened for reading.
    HostFile Open(const ConfigRecord::Path& directory, std::string_view name) {
        return HostFile::OpenForReading(handles_, FileIn(directory, name, FileOp::Open));
    }

    DirectoryHandles& handles_;
    FileSystem& fs_;
    Console& console_;
    const ConfigRecord& config_;
    const BoardReading& reading_;
    std::optional<HostRelease> userBaseRelease_;  // what the user base's sizes said, when it has users
    Board board_;
};

}  // namespace

Board ReadBoard(DirectoryHandles& handles, Console& console, const ConfigRecord& config, const BoardReading& reading) {
    return BoardReader(handles, console, config, reading).Read();
}

}  // namespace vd
