#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/host_release.h"
#include "generator/call_filters.h"
#include "generator/call_log.h"
#include "generator/call_stats.h"
#include "generator/caller_table.h"
#include "generator/colour_codes.h"
#include "generator/console.h"
#include "generator/vardo_options.h"
#include "platform/file_system.h"
#include "platform/host_file.h"

namespace vd {

struct BulletinKind;

// Whether the switches ask for the short help (-?, /? or ?, as the first):
// the run then reads and writes nothing.
bool AsksForHelp(const std::vector<std::string>& args);

// One run of the bulletin generator: everything it knows lives here, so a
// run starts from a clean state.
class Generator {
public:
    // Every file is reached through fs, which outlives the generator.
    Generator(Console& console, FileSystem& fs, VardoOptions options = {}) : console_(console), fs_(fs), options_(options) {}

    // The whole run; returns the exit code. args are the parameters left
    // after the long options, read as the switches; warnings (UTF-8 lines)
    // go to the error stream after the banner, unless the help is shown.
    // Failed file operations throw DosError.
    int Run(const std::vector<std::string>& args, const std::vector<std::string>& warnings = {});

    // VARDO.CFG is opened through open (the board's, as its run judged
    // it) rather than by name in the current directory.
    void OpenConfigurationWith(ConfigOpener open) { openConfig_ = std::move(open); }

private:
    void LoadConfiguration(const ConfigRecord::Bytes& record);
    void FinishInterruptedWrites();
    void ReadUserBase();
    void ReadExcludedUsers();
    void ReadCallLogs();
    CallLog LookAtCallLog(HostFile file, const CallLogDecision& decision, CallDay day);
    void RelookAtCallLog(CallLog& log, const CallLogDecision& decision);
    void WriteBulletin(const BulletinKind& bulletin);
    void WriteModernOutputs();

    Console& console_;
    FileSystem& fs_;
    VardoOptions options_;  // what the long options asked for
    ConfigOpener openConfig_;
    bool useAliases_ = false;
    bool quickMode_ = false;
    std::optional<HostRelease> userBaseRelease_;  // what the user base's sizes said, when it has users
    std::string nameModeMessage_ = "\xFE Using real names";

    ConfigRecord config_;  // VARDO.CFG as read
    int maxCallers_ = 0;   // its MaxCallers, lowered to the number of caller lines
    ColourCodes colourCodes_;

    std::string title_;  // the bulletins' title text, 43 characters
    ListedCalls listed_;
    CallerTable callers_;
    CallStats stats_;
    std::time_t yesterdayChanged_ = 0, todayChanged_ = 0;  // when the logs last changed
};

}  // namespace vd
