#include "generator/generator.h"

#include <fcntl.h>

#include "common/bbs_records.h"
#include "common/call_log_check.h"
#include "common/config_contents.h"
#include "common/config_record.h"
#include "common/record_file.h"
#include "generator/bulletin_layout.h"
#include "generator/call_log.h"
#include "generator/caller_line.h"
#include "generator/html_page.h"
#include "generator/json_bulletin.h"
#include "generator/log_times.h"
#include "generator/user_base.h"
#include "platform/cp437.h"
#include "platform/replacing_file.h"

namespace vd {

namespace {

constexpr int kExitHelp = 249;
constexpr int kExitNoConfig = 255;

constexpr const char* kBanner[] = {
    "\xFE Vardo 0.40 - Last callers bulletin generator for Ezycom V1.02",
    "\xFE Writes LASTCALL.ASC, LASTCALL.ANS and LASTCALL.AVT",
    "\xFE Run with -? for the command line parameters",
};

constexpr const char* kHelp[] = {
    "",
    "Command line parameters:",
    "",
    "-A  Use aliases instead of real names",
    "-Q  Use quick mode, do not read user base",
    "    (Do not write extended statistics)",
};

// A configured directory, a backslash and the file name, used as stored.
DosPath FileIn(const ConfigRecord::Path& directory, std::string_view name, FileOp op) {
    return ResolveDosName(directory.text + "\\" + std::string(name), op);
}

// The same, or nothing for a drive that is not mapped: its own open
// reports that, in its turn.
std::optional<DosPath> TryFileIn(const ConfigRecord::Path& directory, std::string_view name) {
    return TryResolveDosName(directory.text + "\\" + std::string(name));
}

// Where the configuration was looked for, and what to do about it.
std::string MissingConfigHint() {
    return "No VARDO.CFG in " + ConfigDirectoryText() +
           ": run vardo in the directory that holds it, or create it there with vdconfig.";
}

}  // namespace

bool AsksForHelp(const std::vector<std::string>& args) { return !args.empty() && IsVardoHelpSwitch(args[0]); }

int Generator::Run(const std::vector<std::string>& args, const std::vector<std::string>& warnings) {
    console_.ClearScreen();
    for (const char* line : kBanner) console_.Line(line);

    if (AsksForHelp(args)) {
        for (const char* line : kHelp) console_.Reply(line);
        return kExitHelp;
    }
    for (const std::string& line : warnings) console_.ErrorText(line);
    title_ = options_.title ? TitleText(Utf8ToCp437(*options_.title)) : std::string(kTitleText);
    for (const std::string& arg : args) {
        if (arg == "-A" || arg == "-a") {
            useAliases_ = true;
            nameModeMessage_ = "\xFE Using aliases   ";
        } else if (arg == "-Q" || arg == "-q") {
            quickMode_ = true;
        }
    }

    // The generator only ever reads the configuration, so a read-only file
    // is as good as any. Only one that is not there is answered in the
    // program's own words; any other failure to open it (refused, a
    // directory, no free handle) is reported as what it is.
    Result<HostFile> config = openConfig_ ? openConfig_(O_RDONLY) : TryOpenConfigFile(fs_, kConfigFileName);
    if (!config) {
        if (!IsMissingConfig(config.error())) throw config.error();
        console_.Error("CONFIG file not found!! Use VDCONFIG to create.");
        console_.ErrorText(MissingConfigHint());
        return kExitNoConfig;
    }
    // Read once, and not taken for a record when it is the old text.
    std::optional<ConfigRecord::Bytes> record = ReadConfigUnlessOldText(*config);
    if (!record) {
        console_.Error(kOldTextConfigMessage);
        return kExitOldTextConfig;
    }
    LoadConfiguration(*record);
    FinishInterruptedWrites();
    colourCodes_ = BuildColourStrings(config_.Colours);
    console_.Line(nameModeMessage_);

    if (quickMode_) console_.Line("\xFE Quick mode - Not reading user base");
    else ReadUserBase();

    if (options_.filters.hideExcluded) ReadExcludedUsers();
    else listed_ = ListedCalls(options_.filters, {});

    ReadCallLogs();
    listed_.Settle();
    console_.InPlace("\xFE Writing text files");

    // Lines are made only for the calls that are listed, after filtering:
    // MaxCallers counts those.
    for (size_t k = 1; k <= listed_.Count(); ++k) callers_.Add(BuildCallerLine(listed_.At(k).record, useAliases_));

    int lineCount = static_cast<int>(callers_.Count());
    if (lineCount < maxCallers_) maxCallers_ = lineCount;
    for (const BulletinKind& bulletin : kBulletinKinds) WriteBulletin(bulletin);
    WriteModernOutputs();

    console_.ReturnToColumnOne();
    console_.Line("\xFE Processing successful - Vardo finished");
    return 0;
}

void Generator::LoadConfiguration(const ConfigRecord::Bytes& record) {
    config_ = ConfigRecord::Decode(record);
    maxCallers_ = config_.MaxCallers;
}

// A bulletin (or page) that a killed run was writing in place is made
// whole before anything else is done.
void Generator::FinishInterruptedWrites() {
    auto finish = [this](const DosPath& path) {
        // A copy larger than any output is none of ours: set aside, and said.
        if (std::optional<SetAsideCopy> aside = RecoverInterruptedWrite(fs_, path)) console_.ErrorText(aside->Message());
    };
    for (const BulletinKind& bulletin : kBulletinKinds)
        if (auto path = TryFileIn(config_.*bulletin.directory, "LASTCALL." + std::string(bulletin.extension))) finish(*path);
    for (const auto* file : {&options_.textFile, &options_.htmlFile, &options_.htmlTerminalFile, &options_.jsonFile})
        if (*file) finish(DosPath{**file, **file});
}

void Generator::ReadUserBase() {
    RecordReader users(fs_, FileIn(config_.UserbasePath, "USERS.BBS", FileOp::Open), UserRecord::kSize);
    HostFile extFile = HostFile::OpenForReading(fs_, FileIn(config_.UserbasePath, "USERSEXT.BBS", FileOp::Open));
    HostRelease extRelease = UsersExtRelease(users.RecordCount(), extFile.Size());
    if (users.RecordCount() > 0) userBaseRelease_ = extRelease;
    // A stated release is taken at its word: a file too short for it fails
    // as a read past its end.
    RecordReader usersExt(std::move(extFile), UserExtRecord::Size(options_.hostRelease.value_or(extRelease)));
    console_.InPlace("\xFE Reading userbase");
    ScanUserBase(users, usersExt, stats_, console_);
    users.Close();
    usersExt.Close();
    console_.ClearRow();

    RecordReader sysInfo(fs_, FileIn(config_.EzycomPath, "SYSINFO.BBS", FileOp::Open), SysInfoRecord::kSize);
    ReadTotalCalls(sysInfo, stats_);
    sysInfo.Close();
}

// The names the sysop flagged "exclude user": read from USERS.BBS only when
// asked for, in quick mode too.
void Generator::ReadExcludedUsers() {
    RecordReader users(fs_, FileIn(config_.UserbasePath, "USERS.BBS", FileOp::Open), UserRecord::kSize);
    std::unordered_set<std::string> excluded = ExcludedUserNames(users);
    users.Close();
    listed_ = ListedCalls(options_.filters, std::move(excluded));
}

namespace {

// The size of a file, or nothing when it cannot be opened: its own open
// reports that later, in its turn.
std::optional<int64_t> TrySizeOf(FileSystem& fs, const ConfigRecord::Path& directory, std::string_view name) {
    std::optional<DosPath> path = TryFileIn(directory, name);
    if (!path) return std::nullopt;
    Result<HostFile> file = HostFile::TryOpenForReading(fs, *path);
    if (!file) return std::nullopt;
    return file->Size();
}

std::optional<LogSize> Classified(std::optional<int64_t> size) {
    if (!size) return std::nullopt;
    return ClassifyCallLogSize(*size);
}

// Looks of the logs before a run gives up on one that keeps being cut
// while it is read.
constexpr int kLogLooks = 5;

}  // namespace

void Generator::ReadCallLogs() {
    stats_.YesterdayCalls = stats_.TodayCalls = 0;
    console_.InPlace("\xFE Reading yesterday's callers");
    // Each log is read as its own release, both chosen once YESTER.BBS is
    // open; TODAY.BBS is only sized here and opened in its turn.
    HostFile yesterday = HostFile::OpenForReading(fs_, FileIn(config_.EzycomPath, "YESTER.BBS", FileOp::Open));
    CallLogEvidence evidence{ClassifyCallLogSize(yesterday.Size()), Classified(TrySizeOf(fs_, config_.EzycomPath, "TODAY.BBS")),
                             userBaseRelease_};
    const CallLogReleases releases = DecideCallLogReleases(options_.hostRelease, evidence, [&](LogsToCheck which) {
        std::vector<DosPath> logs;
        if (which != LogsToCheck::Today) logs.push_back(yesterday.path());
        if (which != LogsToCheck::Yesterday)
            if (auto today = TryFileIn(config_.EzycomPath, "TODAY.BBS")) logs.push_back(*today);
        return CheckCallLogRecords(fs_, logs);
    });
    CallLog yesterdayLog = LookAtCallLog(std::move(yesterday), releases.yesterday, CallDay::Yesterday);
    console_.ClearRow();
    console_.InPlace("\xFE Reading today's callers");
    CallLog todayLog = LookAtCallLog(HostFile::OpenForReading(fs_, FileIn(config_.EzycomPath, "TODAY.BBS", FileOp::Open)),
                                     releases.today, CallDay::Today);
    // Only the lines that can be shown are read; MaxCallers counts them.
    for (int look = 1;; ++look) {
        CallLog* cut = ListNewestCalls(yesterdayLog, todayLog, listed_, static_cast<size_t>(maxCallers_));
        if (!cut) break;
        // Cut while read (the BBS's day rollover): read as it is now.
        if (look == kLogLooks)
            throw DosError::WithCode(FileOp::Read, cut->path(), kReadPastEnd,
                                     "the file was cut short again and again while it was read");
        listed_.Forget();
        RelookAtCallLog(yesterdayLog, releases.yesterday);
        RelookAtCallLog(todayLog, releases.today);
    }
    // The day's calls are the log's whole records, counted in 16 bits as
    // they always were.
    stats_.YesterdayCalls = static_cast<int16_t>(yesterdayLog.Records());
    stats_.TodayCalls = static_cast<int16_t>(todayLog.Records());
    // Only the page and the JSON show when the logs changed.
    if (options_.htmlFile || options_.jsonFile) {
        yesterdayChanged_ = LastChange(yesterdayLog.file());
        todayChanged_ = LastChange(todayLog.file());
    }
    yesterdayLog.Close();
    todayLog.Close();
    console_.ClearRow();
}

namespace {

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

}  // namespace

CallLog Generator::LookAtCallLog(HostFile file, const CallLogDecision& decision, CallDay day) {
    const LogSize sizeSays = ClassifyCallLogSize(file.Size());
    try {
        return CallLog(std::move(file), CallLogRecord::Layout(decision.release), day);
    } catch (const DosError& error) {
        ReportTornLog(error, decision, sizeSays);
    }
}

void Generator::RelookAtCallLog(CallLog& log, const CallLogDecision& decision) {
    const LogSize sizeSays = ClassifyCallLogSize(log.Bytes());
    try {
        log.LookAgain();
    } catch (const DosError& error) {
        ReportTornLog(error, decision, sizeSays);
    }
}

void Generator::WriteBulletin(const BulletinKind& bulletin) {
    BulletinData data{callers_, maxCallers_, quickMode_, stats_, colourCodes_, title_};
    const std::string name = "LASTCALL." + std::string(bulletin.extension);
    // A bulletin is made anew on every run: after a power failure the
    // previous complete one is as good, so only the contents are flushed.
    // One that holds the new text already is left as it is.
    WriteUnlessSame(fs_, FileIn(config_.*bulletin.directory, name, FileOp::Create), bulletin.compose(data),
                    ReplacingFile::Durability::Contents);
}

// The outputs asked for by long options, after the three bulletins and with
// the same replacement: a reader sees the old file or the new one, whole.
void Generator::WriteModernOutputs() {
    BulletinData data{callers_, maxCallers_, quickMode_, stats_, colourCodes_, title_};
    // The page and the JSON name the board as the sysop wrote it; a page
    // needs a title that says something, so a blank one gives ours.
    bool ownTitle = options_.title && options_.title->find_first_not_of(' ') != std::string::npos;
    std::string title = ownTitle ? *options_.title : Cp437ToUtf8(kTitleText.substr(1, kTitleText.size() - 2));
    auto write = [this](const std::string& file, const std::string& contents) {
        WriteUnlessSame(fs_, DosPath{file, file}, contents, ReplacingFile::Durability::Contents);
    };
    WebData web{data, listed_, useAliases_, title, MakeLogTimes(yesterdayChanged_, todayChanged_)};
    if (options_.textFile) write(*options_.textFile, ComposeUtf8TextBulletin(data));
    if (options_.htmlFile) write(*options_.htmlFile, ComposeHtmlPage(web));
    if (options_.htmlTerminalFile) write(*options_.htmlTerminalFile, ComposeHtmlTerminal(data, title));
    if (options_.jsonFile) write(*options_.jsonFile, ComposeJsonBulletin(web));
}

}  // namespace vd
