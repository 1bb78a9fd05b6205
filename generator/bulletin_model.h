#pragma once

// What a bulletin shows, whatever it is written as: a title, a table of
// rows made of cells (text in one of the twelve colour slots), a key to
// the letters in it and a block of statistics. A run builds the model of a
// bulletin once; every form of it is drawn from the model
// (bulletin_paint.h): LASTCALL.ASC, .ANS and .AVT, the UTF-8 text and the
// terminal page. The last callers are one such model (last_callers.h);
// any other table of rows goes through the same writers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vd {

// The slot whose colour rows begin in: the coloured writers set it at the
// end of the rule above the rows, and a row that starts in it writes no
// code of its own there (the callers' columns 1-58).
inline constexpr size_t kRowSlot = 4;

struct BulletinCell {
    std::string text;       // CP437, without control characters
    size_t slot = kRowSlot;  // the colour slot 1-12 it is shown in
    // The text is one character repeated (a bar, a rule): AVATAR writes
    // it as a repeat code.
    bool run = false;
};

// A row of the table, at most 79 columns: every cell gets its slot's code
// in the coloured forms, except the first where the row before ended in
// that slot already.
using BulletinRow = std::vector<BulletinCell>;

// One entry of the key under the table: its letter (slot 7) and the rest
// of its words (slot 8). The texts are constants that outlive the model.
struct LegendEntry {
    char key;
    std::string_view rest;
};

// One row of the statistics: two labels, each followed by its value in
// brackets; the labels are constants, without their "(".
struct StatsRow {
    std::string_view leftLabel;   // 14 characters
    int32_t left;
    std::string_view rightLabel;  // 18 characters
    int32_t right;
};

struct BulletinModel {
    std::string title;         // CP437, 43 characters with a blank at each end (TitleText)
    std::string columnTitles;  // the heading over the rows (slot 2); none: no heading row
    std::vector<BulletinRow> rows;
    // The rules over and under the rows; charts that draw their own axis
    // go without them and keep the two rows for themselves.
    bool rules = true;
    std::vector<LegendEntry> legend;    // none: no key row
    std::vector<StatsRow> statistics;   // none: no statistics block
    std::array<uint8_t, 12> colours{};  // the colour number of slot k at [k - 1]
};

}  // namespace vd
