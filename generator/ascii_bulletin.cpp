/*
 * Builds the plain bulletin as one string, from top to bottom: title, caller table between two
 * rules, legend, statistics and closing prompt. Texts and widths come from the shared layout, and
 * the columns line up only because each piece has its fixed width.
 */
#include "common/short_string.h"
#include "generator/bulletin_layout.h"

namespace vd {

std::string ComposeAsciiBulletin(const BulletinData& d) {
    std::string out;
    out += kFormFeed;
    out += RepeatChar(' ', kTitleIndent);
    out += kSquareChar;
    out += d.title;
    out += kSquareChar;
    out += kLineEnd;

    out += kLineEnd;
    out += kColumnTitles;
    out += kLineEnd;
    out += RepeatChar(kRuleChar, kRuleLength);
    out += kLineEnd;
    // Slots count from 1 and come newest first; with no callers the two rules follow each other
    // directly.
    for (size_t slot : ShownSlots(static_cast<int>(d.lines.Count()), d.maxCallers)) {
        out += d.lines.Line(slot);
        out += kLineEnd;
    }
    out += RepeatChar(kRuleChar, kRuleLength);
    out += kLineEnd;
    out += kLegend;
    out += kLineEnd;

    out += kLineEnd;
    for (const StatsRow& row : StatisticsRows(d.stats, d.quickMode)) {
        out += RepeatChar(' ', kStatsIndent);
        out += row.leftLabel;
        out += "(" + std::to_string(row.left) + ")";
        // The gap shrinks as the left number grows, which keeps the right column in place.
        out += RepeatChar(' ', StatsGap(row.left));
        out += row.rightLabel;
        out += "(" + std::to_string(row.right) + ")";
        out += kLineEnd;
    }
    out += kLineEnd;
    out += kClosingPrompt;
    out += kCtrlA;
    return out;
}

}  // namespace vd
