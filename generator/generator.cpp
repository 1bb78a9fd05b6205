#include "generator/generator.h"

#include <fcntl.h>

#include <optional>

#include "common/config_contents.h"
#include "common/config_record.h"
#include "generator/board.h"
#include "generator/compose.h"
#include "generator/console.h"
#include "generator/history/history_run.h"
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

    const BoardReading reading{switches.quickMode, options_.hostRelease, options_.filters,
                               options_.htmlFile || options_.jsonFile,  // only they show when the logs changed
                               options_.history.on};
    const Board board = ReadBoard(handles, console_, config, reading);
    console_.InPlace("\xFE Writing text files");
    WriteOutputs(outputs, Compose(board, config, options_, switches));
    // The calls are kept once every output is written, so that no failure
    // of the history keeps a bulletin back.
    if (options_.history.on)
        if (const std::optional<HistoryFailure> failure = KeepHistory(fs_, options_.history, board.history)) {
            console_.ReturnToColumnOne();
            console_.ErrorText(failure->message);
            return failure->exitCode;
        }

    console_.ReturnToColumnOne();
    console_.Line("\xFE Processing successful - Vardo finished");
    return 0;
}

}  // namespace vd
