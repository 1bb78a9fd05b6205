#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/cell_grid.h"
#include "platform/terminal/terminal.h"

namespace vd {

inline constexpr int kScreenColumns = terminal::kColumns;  // every routine uses 80
inline constexpr int kScreenRows = terminal::kRows;
inline constexpr size_t kScreenBytes = terminal::kScreenBytes;

// The PC text screen as plain data: the cells (terminal::CellGrid, from
// column 1 and row 1) and the cursor. A fresh screen is blank, light grey
// on black, with an underline cursor at (1, 1).
struct ScreenCells : terminal::CellGrid {
    int cursorColumn = 1;
    int cursorRow = 1;
    uint8_t cursorTop = 6;      // cursor shape in scan lines; (0, 0) hides it
    uint8_t cursorBottom = 7;

    std::string RowUtf8(int row) const;  // RowText as UTF-8
    terminal::CursorShape Cursor() const;

    terminal::ScreenView View() const;
};

}  // namespace vd
