#pragma once

// The second of a run's three steps: the board's data, the configuration
// and what the command line asked for, turned into the bytes of every
// output. Nothing here reads or writes a file, or looks at the clock.

#include <vector>

#include "common/config_record.h"
#include "generator/board.h"
#include "generator/output_files.h"
#include "generator/vardo_options.h"

namespace vd {

// One output for each of OutputFiles(config, options), in that order, but
// for the history bulletin while there is no history to show (none holds
// a call yet, or it could not be read): its files are left as they are.
std::vector<Output> Compose(const Board& board, const ConfigRecord& config, const VardoOptions& options,
                            VardoSwitches switches);

}  // namespace vd
