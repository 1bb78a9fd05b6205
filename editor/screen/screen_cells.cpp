#include "editor/screen/screen_cells.h"

#include "platform/cp437.h"

namespace vd {

std::string ScreenCells::RowUtf8(int row) const { return Cp437ToUtf8(RowText(row)); }

terminal::CursorShape ScreenCells::Cursor() const {
    if (cursorTop == 0 && cursorBottom == 0) return terminal::CursorShape::Hidden;
    // A cursor of the bottom two or three scan lines is the underline; any
    // taller one reads as a block.
    if (cursorTop > 0 && cursorBottom >= cursorTop && cursorBottom - cursorTop <= 2) return terminal::CursorShape::Underline;
    return terminal::CursorShape::Block;
}

terminal::ScreenView ScreenCells::View() const { return terminal::ScreenView{*this, cursorColumn, cursorRow, Cursor()}; }

}  // namespace vd
