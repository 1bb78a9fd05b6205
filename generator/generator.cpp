#include "generator/generator.h"

#include <fcntl.h>

#include <ctime>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/config_contents.h"
#include "common/config_record.h"
#include "generator/board.h"
#include "generator/bulletin_layout.h"
#include "generator/compose.h"
#include "generator/console.h"
#include "generator/history/history_run.h"
#include "generator/history/sqlite_on_demand.h"
#include "generator/network_post.h"
#include "generator/output_files.h"
#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/path_walk.h"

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

// Where the configuration was looked for, and what to do about it.
std::string MissingConfigHint() {
    return "No VARDO.CFG in " + ConfigDirectoryText() +
           ": run vardo in the directory that holds it, or create it there with vdconfig.";
}

// What the outputs count of the history, when one of them shows it: the
// days up to today's log, the callers the filters list.
std::optional<SeriesRequest> HistoryCount(const Board& board, const VardoOptions& options) {
    if (!options.htmlFile && !options.jsonFile && !options.history.bulletin) return std::nullopt;
    const ListedCalls& listed = board.calls;
    return SeriesRequest(DateOf(board.times.today), options.history.keepDays,
                         [&listed](const CallLogRecord& record) { return listed.Lists(record); });
}

}  // namespace

bool AsksForHelp(const std::vector<std::string>& args) { return !args.empty() && IsVardoHelpSwitch(args[0]); }

int Generator::Run(const std::vector<std::string>& args, const std::vector<std::string>& warnings) const {
    console_.ClearScreen();
    console_.Lines(kBanner);
    if (AsksForHelp(args)) {
        for (const char* line : kHelp) console_.Reply(line);
        return kExitHelp;
    }
    for (const std::string& line : warnings) console_.ErrorText(line);
    for (const std::string& line : TitleWarnings(options_.title)) console_.ErrorText(line);
    const VardoSwitches switches = ReadVardoSwitches(args);

    // The generator only ever reads the configuration, so a read-only file
    // is as good as any. Only one that is not there is answered in the
    // program's own words; any other failure to open it (refused, a
    // directory, no free handle) is reported as what it is.
    Result<HostFile> configFile = openConfig_ ? openConfig_(O_RDONLY) : TryOpenConfigFile(fs_, kConfigFileName);
    if (!configFile) {
        if (!IsMissingConfig(configFile.error())) throw configFile.error();
        console_.Error("CONFIG file not found!! Use VDCONFIG to create.");
        console_.ErrorText(MissingConfigHint());
        return kExitNoConfig;
    }
    // Read once, and not taken for a record when it is the old text.
    const std::optional<ConfigRecord::Bytes> record = ReadConfigUnlessOldText(*configFile);
    if (!record) {
        console_.Error(kOldTextConfigMessage);
        return kExitOldTextConfig;
    }
    const ConfigRecord config = ConfigRecord::Decode(*record);
    // The run's directories, each walked once. A bulletin (or page) that a
    // killed run was writing in place is made whole before anything else
    // is done.
    DirectoryHandles handles(fs_);
    OutputPlaces outputs = FinishInterruptedWrites(handles, OutputFiles(config, options_));
    for (const std::string& line : outputs.setAside) console_.ErrorText(line);
    console_.Line(switches.useAliases ? "\xFE Using aliases   " : "\xFE Using real names");

    const bool showsNetwork = options_.interbbs.read && (options_.networkBulletin || options_.htmlFile || options_.jsonFile);
    // The clock is read once, and only where an output needs it: the page
    // for its days, the network for the calls dated after now.
    const std::time_t clock = options_.htmlFile || showsNetwork ? clock_() : 0;
    const BoardReading reading{switches.quickMode,
                               options_.hostRelease,
                               options_.filters,
                               // only they show when the logs changed; the history counts its days up to today's log
                               options_.htmlFile || options_.jsonFile || options_.history.on,
                               options_.history.on || options_.interbbs.post,  // posting reads every call too
                               showsNetwork ? &options_.interbbs : nullptr,
                               clock};
    // SQLite is mapped while the board is read.
    std::future<void> loading;
    if (options_.history.on) loading = std::async(std::launch::async, LoadSqliteAhead);
    Board board = ReadBoard(handles, console_, config, reading);
    // The new calls are kept before the outputs are made where an output
    // shows the history, so that it counts them; elsewhere while the
    // outputs are written, the two waiting for the disk at the same time.
    // Whatever befalls the history, the outputs are written.
    HistoryUpdate history;
    std::future<HistoryUpdate> keeping;
    if (options_.history.on) {
        std::optional<SeriesRequest> count = HistoryCount(board, options_);
        if (count) {
            history = UpdateHistory(fs_, options_.history, board.history, count);
            board.historySeries = std::move(history.series);
        } else {
            keeping = std::async(std::launch::async, [this, &board] {
                return UpdateHistory(fs_, options_.history, board.history, std::nullopt);
            });
        }
    }

    // What failed beside the bulletins is reported once every output is
    // written, so that it keeps none of them back; the first one's code
    // is the run's.
    std::vector<std::pair<std::string, int>> failures;
    if (board.network && board.network->failure)
        failures.emplace_back(board.network->failure->message, board.network->failure->exitCode);
    const auto historyKept = [&] {
        if (keeping.valid()) history = keeping.get();
        if (history.failure) failures.emplace_back(history.failure->message, history.failure->exitCode);
    };
    const auto reportFailures = [&] {
        console_.ReturnToColumnOne();
        for (const auto& [message, code] : failures) console_.ErrorText(message);
    };
    console_.InPlace("\xFE Writing text files");
    const LocalTime now = options_.htmlFile ? ToLocalTime(clock) : LocalTime{};
    try {
        WriteOutputs(outputs, Compose(board, config, options_, switches, now));
    } catch (...) {
        // An output that cannot be written ends the run as it always did;
        // what failed before it is told first.
        historyKept();
        if (!failures.empty()) reportFailures();
        throw;
    }
    historyKept();
    // Posted last: a message that reached the network can no longer be
    // taken back, so nothing of the run comes after it that could fail.
    if (options_.interbbs.post) {
        console_.ClearRow();
        console_.InPlace("\xFE Posting the new calls to " + options_.interbbs.tag);
        const PostingResult posted = PostNewCalls(fs_, options_, board.calls, board.history);
        console_.ClearRow();
        if (const std::string line = PostingSummary(posted, options_.interbbs.tag); !line.empty()) console_.Line(line);
        for (const NetworkFailure& failure : posted.failures) failures.emplace_back(failure.message, failure.exitCode);
    }

    reportFailures();
    if (!failures.empty()) return failures.front().second;
    console_.Line("\xFE Processing successful - Vardo finished");
    return 0;
}

}  // namespace vd
