#pragma once

// The drawing of one terminal row: what the row shows and what it is to
// show go in, the bytes that bring it there come out. Only changed cells
// are sent, the cursor is moved by the shortest sequence the terminal
// has, and a stretch moved one cell right or left (a character inserted
// or deleted in a field) is shifted by the terminal itself where that is
// shorter. Pure: no terminal is touched.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/terminal/cell_grid.h"
#include "platform/terminal/colour_map.h"
#include "platform/terminal/locale_charset.h"
#include "platform/terminal/terminal_capabilities.h"

namespace vd::terminal {

// One cell as the terminal shows it; unknown after a clear or a resize.
struct TermCell {
    uint8_t ch = 0;
    uint8_t attr = 0;
    bool known = false;
    friend bool operator==(const TermCell&, const TermCell&) = default;
};
using TermRow = std::array<TermCell, kColumns>;

// The terminal's graphic rendition as last set; -1: the default colour.
struct Rendition {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
};

// Writes cells and moves the cursor, keeping track of where the cursor is
// and which rendition is set, so that each byte sent is one the terminal
// needs. Copies of it try out alternatives; the shorter one is kept.
// Rows and columns count from 0.
struct Pen {
    const TerminalCapabilities* caps = nullptr;
    const LocaleCharset* charset = nullptr;
    std::string out;
    int row = 0, column = 0;
    bool cursorKnown = false;
    std::optional<Rendition> rendition;

    void MoveTo(int toRow, int toColumn);
    void SetLook(const CellLook& look);
    // Writes at the cursor, which then stands on the next cell; past the
    // last column of a window `width` wide its position is the terminal's
    // business.
    void Write(uint8_t ch, uint8_t attr, int width);
    void Reset();
};

// Brings terminal row `row` from what it shows to `wanted` (the PC cells
// of the row; character 0 shows as a blank), appending the bytes to
// pen.out; `shown` then holds what the row shows. Columns after
// lastColumn are left alone. width is the window's.
void PaintRow(Pen& pen, int row, TermRow& shown, const std::array<Cell, kColumns>& wanted, int lastColumn,
              int width);

}  // namespace vd::terminal
