#pragma once

#include <string>
#include <vector>

#include "common/config_record.h"
#include "generator/run_clock.h"
#include "generator/vardo_options.h"

namespace vd {

class Console;
class FileSystem;

// Whether the switches ask for the short help (-?, /? or ?, as the first):
// the run then reads and writes nothing.
bool AsksForHelp(const std::vector<std::string>& args);

// One run of the bulletin generator, in three steps: read the board
// (board.h), compose every output (compose.h), write them
// (output_files.h). The driver only hands each step's result to the next.
class Generator {
public:
    // Every file is reached through fs, which outlives the generator; the
    // clock is read once, when the page (--html) is asked for or the
    // network's callers are read.
    Generator(Console& console, FileSystem& fs, VardoOptions options = {}, WallClock clock = SystemClock())
        : console_(console), fs_(fs), options_(std::move(options)), clock_(std::move(clock)) {}

    // The whole run; returns the exit code. args are the parameters left
    // after the long options, read as the switches; warnings (UTF-8 lines)
    // go to the error stream after the banner, unless the help is shown,
    // and so do those of the title (TitleWarnings).
    // Failed file operations throw DosError.
    int Run(const std::vector<std::string>& args, const std::vector<std::string>& warnings = {}) const;

    // VARDO.CFG is opened through open (the board's, as its run judged
    // it) rather than by name in the current directory.
    void OpenConfigurationWith(ConfigOpener open) { openConfig_ = std::move(open); }

private:
    Console& console_;
    FileSystem& fs_;
    const VardoOptions options_;  // what the long options asked for
    ConfigOpener openConfig_;  // how VARDO.CFG is opened, when not by name
    const WallClock clock_;
};

}  // namespace vd
