/*
 * Builds a blank screen and reads it back as characters, attributes, row text, a cursor shape or a
 * view for the terminal.
 */
#include "editor/screen/screen_cells.h"

#include "platform/cp437.h"

namespace vd {

namespace {

// Cell (1, 1) is at byte 0 and (80, 25) at 3998; the attribute follows at + 1.
size_t Offset(int column, int row) { return (static_cast<size_t>(row - 1) * kScreenColumns + static_cast<size_t>(column - 1)) * 2; }

}  // namespace

ScreenCells::ScreenCells() {
    for (size_t i = 0; i < bytes.size(); i += 2) {
        bytes[i] = ' ';
        bytes[i + 1] = 7;
    }
}

// at() throws std::out_of_range for an offset past the array, but column 81 of row 1 reads the
// next row.
uint8_t ScreenCells::CharAt(int column, int row) const { return bytes.at(Offset(column, row)); }

uint8_t ScreenCells::AttrAt(int column, int row) const { return bytes.at(Offset(column, row) + 1); }

std::string ScreenCells::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column) text += static_cast<char>(CharAt(column, row));
    return text;
}

std::string ScreenCells::RowUtf8(int row) const { return Cp437ToUtf8(RowText(row)); }

terminal::CursorShape ScreenCells::Cursor() const {
    if (cursorTop == 0 && cursorBottom == 0) return terminal::CursorShape::Hidden;
    // A cursor of the bottom two or three scan lines is the underline; any
    // taller one reads as a block.
    if (cursorTop > 0 && cursorBottom >= cursorTop && cursorBottom - cursorTop <= 2) return terminal::CursorShape::Underline;
    return terminal::CursorShape::Block;
}

terminal::ScreenView ScreenCells::View() const {
    // The span points into bytes and copies nothing, so the view must not outlive these cells.
    return terminal::ScreenView{std::span<const uint8_t, kScreenBytes>(bytes), cursorColumn, cursorRow, Cursor()};
}

}  // namespace vd
