/*
 * Composes the whole bulletin into one string, from the title line down to the closing prompt. The
 * colour codes come from the style, so the order of the elements here does not depend on the kind
 * of code. A colour stays in force until the next code, and the caller rows rely on that.
 */
#include "generator/coloured_bulletin.h"

namespace vd {

std::string ComposeColouredBulletin(const BulletinData& d, const ColouredStyle& s) {
    std::string out = s.titleLine;
    out += kLineEnd;

    out += kLineEnd;
    out += s.colour(2) + std::string(kColumnTitles);
    out += kLineEnd;
    // Slot 4 is set after the rule for the first caller row, which writes no colour of its own
    // before its data.
    out += s.colour(3) + s.run(kRuleChar, kRuleLength) + s.colour(4);
    out += kLineEnd;
    for (size_t slot : ShownSlots(static_cast<int>(d.lines.Count()), d.maxCallers)) {
        const std::string& line = d.lines.Line(slot);
        // The data columns are in slot 4's colour, set at the end of the line before.
        out += line.substr(0, CallerLine::kDataEnd);
        for (size_t col = CallerLine::kActivityFirst; col <= CallerLine::kActivityLast; ++col) {
            char ch = line[col - 1];
            out += s.colour(ch == '-' ? 5 : 6) + ch;
        }
        out += s.colour(4);
        // From offset 66, column 67, the remaining 13 characters: two blanks and both times.
        out += line.substr(CallerLine::kActivityLast, CallerLine::kLength - CallerLine::kActivityLast);
        out += kLineEnd;
    }
    out += s.colour(3) + s.run(kRuleChar, kRuleLength);
    out += kLineEnd;
    out += "  ";
    for (const LegendEntry& entry : kLegendEntries) {
        out += s.colour(7) + entry.key;
        out += s.colour(8) + std::string(entry.rest);
    }
    out += kLineEnd;

    out += kLineEnd;
    // Brackets in slot 10 around the number in slot 11: 42 shows as (42).
    auto value = [&s](int32_t v) { return s.colour(10) + "(" + s.colour(11) + std::to_string(v) + s.colour(10) + ")"; };
    for (const StatsRow& row : StatisticsRows(d.stats, d.quickMode)) {
        out += s.skip(kStatsIndent);
        out += s.colour(9) + std::string(row.leftLabel) + value(row.left);
        out += s.skip(StatsGap(row.left));
        out += s.colour(9) + std::string(row.rightLabel) + value(row.right);
        out += kLineEnd;
    }
    out += kLineEnd;
    out += s.colour(1) + std::string(kClosingPrompt) + kCtrlA;
    return out;
}

}  // namespace vd
