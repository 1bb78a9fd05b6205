#pragma once

// What the three bulletins share: the fixed texts, which callers are shown,
// and the statistics rows.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"
#include "generator/call_stats.h"
#include "generator/caller_line.h"
#include "generator/caller_table.h"
#include "generator/colour_codes.h"

namespace vd {

inline constexpr std::string_view kTitleText = " Vardo 0.40 - Last callers for Ezycom 1.02 ";
static_assert(kTitleText.size() == 43, "the column positions of the title line assume 43 characters");

// A board's own title (CP437) in the title text's place: centred between
// the blanks at each end and cut to fit, so no column moves. Control
// characters show as "?", as in the caller lines.
std::string TitleText(std::string_view title);

inline constexpr std::string_view kColumnTitles =
    "Name                   Location              Node  Baud   Did what  Log on/off";
static_assert(kColumnTitles.size() == 78);

inline constexpr std::string_view kLegend =
    "  N)ew User U)pload D)ownload R)ead Mail S)ent Mail O)utside C)hatted P)aged";
static_assert(kLegend.size() == 76);

// The legend as key letter and the rest of its entry, for the coloured bulletins.
struct LegendEntry {
    char key;
    std::string_view rest;
};
inline constexpr std::array<LegendEntry, 8> kLegendEntries = {{
    {'N', ")ew User "}, {'U', ")pload "}, {'D', ")ownload "}, {'R', ")ead Mail "},
    {'S', ")ent Mail "}, {'O', ")utside "}, {'C', ")hatted "}, {'P', ")aged"},
}};

// What activity bit 0-7 stands for, as the legend spells it: "New User",
// "Upload", ...
std::string ActivityName(size_t bit);

inline constexpr std::string_view kClosingPrompt = "[ENTER]";
inline constexpr char kRuleChar = '\xC4';    // ─
inline constexpr char kSquareChar = '\xFE';  // ■
inline constexpr char kFormFeed = '\x0C';
inline constexpr char kCtrlA = '\x01';
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr size_t kRuleLength = 79;
inline constexpr size_t kTitleIndent = 18;
inline constexpr size_t kStatsIndent = 14;

// One row of the statistics: labels without their "(" and the two values.
struct StatsRow {
    std::string_view leftLabel;   // 14 characters
    int32_t left;
    std::string_view rightLabel;  // 18 characters
    int32_t right;
};

// Row 1 only in quick mode, rows 1-4 otherwise.
std::vector<StatsRow> StatisticsRows(const CallStats& stats, bool quickMode);

// Blanks between the left column's ")" and the right label, so the right
// label starts at column 44 whatever the width of the left value.
size_t StatsGap(int32_t leftValue);

// The slot numbers shown, newest first: the last maxCallers of lines 1..lineCount.
std::vector<size_t> ShownSlots(int lineCount, int maxCallers);

// Everything a bulletin is made from.
struct BulletinData {
    const CallerTable& lines;
    int maxCallers;
    bool quickMode;
    const CallStats& stats;
    const ColourCodes& colours;
    std::string_view title = kTitleText;  // 43 characters, one blank at each end
};

std::string ComposeAsciiBulletin(const BulletinData& data);
std::string ComposeAnsiBulletin(const BulletinData& data);
std::string ComposeAvatarBulletin(const BulletinData& data);

// The three bulletins, in the order a run writes them: each is
// LASTCALL.<extension> in its own configured directory.
struct BulletinKind {
    std::string_view extension;
    ConfigRecord::Path ConfigRecord::*directory;
    std::string (*compose)(const BulletinData&);
};

inline constexpr std::array<BulletinKind, 3> kBulletinKinds = {{
    {"ASC", &ConfigRecord::AsciiPath, ComposeAsciiBulletin},
    {"ANS", &ConfigRecord::AnsiPath, ComposeAnsiBulletin},
    {"AVT", &ConfigRecord::AvatarPath, ComposeAvatarBulletin},
}};

// The bulletin for today's screens: the plain one in UTF-8 with LF line
// ends, and the ANSI one as a web page that looks like a terminal.
std::string ComposeUtf8TextBulletin(const BulletinData& data);
std::string ComposeHtmlTerminal(const BulletinData& data, std::string_view pageTitle);

}  // namespace vd
