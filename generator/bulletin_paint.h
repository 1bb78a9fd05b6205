#pragma once

// The one layout of every bulletin, drawn from its model through a
// painter that each form implements in its own terms: the blocks in their
// order (title line, empty line, heading, rule, rows, rule, key, empty
// line, statistics, empty line, closing prompt; each of heading, rules,
// key and statistics where the model has them), the colour slot of each
// element and the columns of the statistics.
//
// A painter is told the colour slot of what comes next, text, runs of one
// character, blanks that only move the cursor, and row ends. The plain
// forms ignore the colours and write the blanks; ANSI writes cursor moves
// for them, AVATAR repeat codes; the terminal page paints cells.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "generator/bulletin_model.h"

namespace vd {

inline constexpr char kRuleChar = '\xC4';    // ─
inline constexpr char kSquareChar = '\xFE';  // ■
inline constexpr size_t kRuleLength = 79;
inline constexpr size_t kTitleIndent = 18;
inline constexpr size_t kStatsIndent = 14;
inline constexpr std::string_view kClosingPrompt = "[ENTER]";
inline constexpr char kCtrlA = '\x01';

class BulletinPainter {
public:
    virtual ~BulletinPainter() = default;

    virtual void ClearScreen() {}
    // What follows is in slot's colour.
    virtual void Colour(size_t /*slot*/) {}
    // CP437 text in the colour in force; the closing prompt ends with Ctrl-A.
    virtual void Text(std::string_view cp437) = 0;
    virtual void Run(char c, size_t count) { Text(std::string(count, c)); }
    // Blanks that a terminal may pass over without writing them.
    virtual void Skip(size_t columns) { Text(std::string(columns, ' ')); }
    virtual void EndRow() = 0;
};

// How the title line is laid out. The squares stand in columns 19 and 63
// (plain and AVATAR) or one further right (ANSI, whose line keeps a real
// blank after the 18 columns it skips); AVATAR writes the blank in front
// of the title in the squares' colour.
enum class TitleLook { Plain, Ansi, Avatar };

// Whether the bulletin ends with the empty line and the "[ENTER]" prompt
// a BBS shows before the next screen; nothing outside a BBS waits for it.
enum class Closing { Prompt, None };

void PaintBulletin(const BulletinModel& model, BulletinPainter& painter, TitleLook title, Closing closing);

// Blanks between a statistics row's ")" and its right label, so the right
// label starts at column 44 whatever the width of the left value.
size_t StatsGap(int32_t leftValue);

}  // namespace vd
