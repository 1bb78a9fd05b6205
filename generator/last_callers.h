#pragma once

// The last-callers bulletin as a model: its rows are caller lines, newest
// first, each with the listed call behind it for the outputs that show
// more of a call than its line (the page, the JSON).

#include <string>
#include <vector>

#include "common/config_record.h"
#include "generator/board.h"
#include "generator/bulletin_model.h"
#include "generator/call_filters.h"
#include "generator/caller_line.h"
#include "generator/vardo_options.h"

namespace vd {

struct LastCallers {
    BulletinModel bulletin;
    std::vector<ListedCall> calls;  // calls[i] is behind bulletin.rows[i]
};

// A caller line (BuildCallerLine) cut where the coloured bulletins colour
// it: the caller's data (columns 1-58 with every column), the eight
// activity letters one by one (slot 6, or 5 for "-"), and the times.
BulletinRow CallerRow(const std::string& line, size_t dataEnd = CallerLine::kDataEnd);

// The last MaxCallers listed calls, newest first, in these columns, under
// the board's title (--title, in its nearest PC characters) or ours, with
// the day counts and, outside quick mode, the statistics of the user base.
LastCallers BuildLastCallers(const Board& board, const ConfigRecord& config, const VardoOptions& options,
                             VardoSwitches switches, const CallerColumns& columns);

}  // namespace vd
