/*
 * Turns the board's listed calls into the bulletin's model. BuildLastCallers fills in the title,
 * column titles, legend, statistics and colours, then has each shown call's line built and cut
 * into coloured runs by CallerRow.
 */
#include "generator/last_callers.h"

#include <algorithm>

#include "generator/bulletin_layout.h"
#include "generator/caller_line.h"

namespace vd {

// The line must reach past the letters, to dataEnd + letters at least. With dataEnd 58 and eight
// letters, the runs are 0-57, then 58 to 65 singly, then the times from 66.
BulletinRow CallerRow(const std::string& line, size_t dataEnd) {
    constexpr size_t letters = CallerLine::kActivityLast - CallerLine::kActivityFirst + 1;
    BulletinRow row;
    row.reserve(2 + letters);
    row.push_back({line.substr(0, dataEnd), kRowSlot});
    for (size_t at = dataEnd; at < dataEnd + letters; ++at) {
        const char letter = line[at];
        row.push_back({std::string(1, letter), letter == '-' ? size_t{5} : size_t{6}});
    }
    row.push_back({line.substr(dataEnd + letters), kRowSlot});
    return row;
}

LastCallers BuildLastCallers(const Board& board, const ConfigRecord& config, const VardoOptions& options,
                             VardoSwitches switches, const CallerColumns& columns) {
    LastCallers last;
    BulletinModel& m = last.bulletin;
    m.title = options.title ? TitleText(BulletinTitle(*options.title).cp437) : std::string(kTitleText);
    m.columnTitles = ColumnTitles(columns);
    m.legend.assign(kLegendEntries.begin(), kLegendEntries.end());
    m.statistics = StatisticsRows(board.stats, switches.quickMode);
    m.colours = config.Colours;

    // MaxCallers counts the listed lines, after filtering.
    const int lineCount = static_cast<int>(board.calls.Count());
    // A MaxCallers above the number of calls is cut to it: 20 with 7 calls asks for 7.
    for (size_t k : ShownSlots(lineCount, std::min<int>(config.MaxCallers, lineCount))) {
        const ListedCall& call = board.calls.At(k);
        m.rows.push_back(CallerRow(BuildCallerLine(call.record, columns), columns.DataEnd()));
        // Added together with its row, so both lists keep the same index.
        last.calls.push_back(call);
    }
    return last;
}

}  // namespace vd
