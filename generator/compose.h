#pragma once

// The second of a run's three steps: the board's data, the configuration
// and what the command line asked for, turned into the bytes of every
// output. Nothing here reads or writes a file, or looks at the clock: the
// moment the outputs are made is given.

#include <vector>

#include "common/config_record.h"
#include "generator/board.h"
#include "generator/log_times.h"
#include "generator/output_files.h"
#include "generator/vardo_options.h"

namespace vd {

// The page's title where the sysop gives none: never the program's name,
// which is not the board's.
inline constexpr std::string_view kUntitledPage = "Last callers";

// One output for each of OutputFiles(config, options), in that order; the
// network's bulletins only when the board's network was read: a base that
// could not be read leaves them as they were; the history's only when
// there is a history to show (none holds a call yet, or it could not be
// read: its files are left as they are). now: when they are made, what
// the page's "Today" and "Yesterday" are true of (only the page shows it).
std::vector<Output> Compose(const Board& board, const ConfigRecord& config, const VardoOptions& options,
                            VardoSwitches switches, const LocalTime& now);

}  // namespace vd
