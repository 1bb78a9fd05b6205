/*
 * Keeps the screen as pairs of bytes and sends each read and write of a cell through one bounds
 * check.
 */
#include "platform/terminal/cell_grid.h"

#include <stdexcept>

namespace vd::terminal {

namespace {

// Cell 81, column 2 of row 2, lies at byte 162 with its attribute at 163.
size_t ByteOf(int index) {
    if (!CellGrid::OnScreen(index)) throw std::out_of_range("cell " + std::to_string(index) + " is off the 80 x 25 screen");
    return static_cast<size_t>(index) * 2;
}

}  // namespace

CellGrid::CellGrid() {
    // bytes has no initializer of its own; this loop gives it its first values.
    for (int index = 0; index < kCells; ++index) Put(index, Cell{});
}

Cell CellGrid::At(int index) const {
    const size_t at = ByteOf(index);
    return Cell{bytes[at], bytes[at + 1]};
}

void CellGrid::Put(int index, Cell cell) {
    const size_t at = ByteOf(index);
    bytes[at] = cell.ch;
    bytes[at + 1] = cell.attr;
}

std::string CellGrid::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) text += static_cast<char>(CharAt(column, row));
    return text;
}

}  // namespace vd::terminal
