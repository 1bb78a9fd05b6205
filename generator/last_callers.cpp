#include "generator/last_callers.h"

#include <algorithm>

#include "generator/bulletin_layout.h"
#include "generator/caller_line.h"
#include "platform/cp437.h"

namespace vd {

BulletinRow CallerRow(const std::string& line) {
    BulletinRow row;
    row.reserve(2 + (CallerLine::kActivityLast - CallerLine::kActivityFirst + 1));
    row.push_back({line.substr(0, CallerLine::kDataEnd), kRowSlot});
    for (size_t col = CallerLine::kActivityFirst; col <= CallerLine::kActivityLast; ++col) {
        const char letter = line[col - 1];
        row.push_back({std::string(1, letter), letter == '-' ? size_t{5} : size_t{6}});
    }
    row.push_back({line.substr(CallerLine::kActivityLast, CallerLine::kLength - CallerLine::kActivityLast), kRowSlot});
    return row;
}

LastCallers BuildLastCallers(const Board& board, const ConfigRecord& config, const VardoOptions& options,
                             VardoSwitches switches) {
    LastCallers last;
    BulletinModel& m = last.bulletin;
    m.title = options.title ? TitleText(Utf8ToCp437(*options.title)) : std::string(kTitleText);
    m.columnTitles = kColumnTitles;
    m.legend.assign(kLegendEntries.begin(), kLegendEntries.end());
    m.statistics = StatisticsRows(board.stats, switches.quickMode);
    m.colours = config.Colours;

    // MaxCallers counts the listed lines, after filtering.
    const int lineCount = static_cast<int>(board.calls.Count());
    for (size_t k : ShownSlots(lineCount, std::min<int>(config.MaxCallers, lineCount))) {
        const ListedCall& call = board.calls.At(k);
        m.rows.push_back(CallerRow(BuildCallerLine(call.record, switches.useAliases)));
        last.calls.push_back(call);
    }
    return last;
}

}  // namespace vd
