#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/terminal.h"

namespace vd {

inline constexpr int kScreenColumns = terminal::kColumns;  // every routine uses 80
inline constexpr int kScreenRows = terminal::kRows;
inline constexpr size_t kScreenBytes = terminal::kScreenBytes;

// The PC text screen as plain data: the cell of column c and row r (both
// from 1) starts at byte ((r - 1) x 80 + (c - 1)) x 2 and holds the
// character (CP437) and then the attribute. A fresh screen is blank,
// light grey on black, with an underline cursor at (1, 1).
struct ScreenCells {
    std::array<uint8_t, kScreenBytes> bytes;
    int cursorColumn = 1;
    int cursorRow = 1;
    uint8_t cursorTop = 6;      // cursor shape in scan lines; (0, 0) hides it
    uint8_t cursorBottom = 7;

    ScreenCells();

    // Reading back, for tests and tools (column and row from 1, 1-80 and 1-25).
    uint8_t CharAt(int column, int row) const;
    uint8_t AttrAt(int column, int row) const;
    std::string RowText(int row) const;   // 80 CP437 bytes
    std::string RowUtf8(int row) const;   // the same as UTF-8
    terminal::CursorShape Cursor() const;

    terminal::ScreenView View() const;
};

}  // namespace vd
