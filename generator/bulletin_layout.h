#pragma once

// The texts of the last-callers bulletin and its choices: the title, the
// key to the activity letters, which callers are shown and the statistics
// rows. The heading over the caller lines is caller_line.h's.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/pc_text.h"
#include "generator/bulletin_model.h"
#include "generator/call_stats.h"

namespace vd {

inline constexpr std::string_view kTitleText = " Vardo 0.40 - Last callers for Ezycom 1.02 ";
static_assert(kTitleText.size() == 43, "the column positions of the title line assume 43 characters");
inline constexpr size_t kTitleWidth = kTitleText.size() - 2;  // without the blank at each end

// A board's own title (CP437) in the title text's place: centred between
// the blanks at each end and cut to fit, so no column moves. Control
// characters show as "?", as in the caller lines.
std::string TitleText(std::string_view title);

// A board's own title as the bulletins show it: its nearest PC characters
// (common/pc_text.h), cut to kTitleWidth; replaced holds what it shows
// other than as given.
PcText BulletinTitle(std::string_view utf8Title);

// One line for each character of the title that the bulletins show
// otherwise ("vardo: the title's "€" (U+20AC) is not in the PC character
// set: the bulletins show "EUR""), none without a title.
std::vector<std::string> TitleWarnings(const std::optional<std::string>& utf8Title);

// The legend, "  N)ew User U)pload D)ownload R)ead Mail S)ent Mail
// O)utside C)hatted P)aged", as key letter and the rest of each entry.
inline constexpr std::array<LegendEntry, 8> kLegendEntries = {{
    {'N', ")ew User "}, {'U', ")pload "}, {'D', ")ownload "}, {'R', ")ead Mail "},
    {'S', ")ent Mail "}, {'O', ")utside "}, {'C', ")hatted "}, {'P', ")aged"},
}};

// What activity bit 0-7 stands for, as the legend spells it: "New User",
// "Upload", ...
std::string ActivityName(size_t bit);

// Row 1 only in quick mode, rows 1-4 otherwise.
std::vector<StatsRow> StatisticsRows(const CallStats& stats, bool quickMode);

// The slot numbers shown, newest first: the last maxCallers of lines 1..lineCount.
std::vector<size_t> ShownSlots(int lineCount, int maxCallers);

}  // namespace vd
