#pragma once

// The PC's 80 x 25 text screen as video memory holds it: the one place that
// knows where a cell lives. The editor's screen and console write into a
// grid, the terminal back-ends show one, and the tests read one back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vd::terminal {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCells = kColumns * kRows;
inline constexpr size_t kScreenBytes = size_t{kCells} * 2;

// One character cell: the character (CP437) and its attribute (background
// x 16 + foreground).
struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The cells row after row, two bytes each: the character, then the
// attribute. A fresh grid is blank, light grey on black.
struct CellGrid {
    std::array<uint8_t, kScreenBytes> bytes;

    CellGrid();

    // The number of the cell at column and row (both from 1), counted from 0
    // along the rows. A column past 80 runs on into the next row, as in
    // video memory; a place before the first cell or after the last gives a
    // number that is not OnScreen.
    static constexpr int Index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
    static constexpr bool OnScreen(int index) { return index >= 0 && index < kCells; }

    // Off the screen these throw std::out_of_range.
    Cell At(int index) const;
    void Put(int index, Cell cell);
    Cell At(int column, int row) const { return At(Index(column, row)); }
    void Put(int column, int row, Cell cell) { Put(Index(column, row), cell); }
    uint8_t CharAt(int column, int row) const { return At(column, row).ch; }
    uint8_t AttrAt(int column, int row) const { return At(column, row).attr; }
    std::string RowText(int row) const;  // the row's 80 characters, CP437

    friend bool operator==(const CellGrid&, const CellGrid&) = default;
};

}  // namespace vd::terminal
