/*
 * Prints text into a window of a grid of character cells, with wrapping and scrolling. Callers
 * give cursor positions relative to the window, but cells_ keeps the cursor in absolute screen
 * coordinates. Text passes through PutChar, which stores each character with the current textAttr_
 * and calls NewLine when a row is full. Blanked cells take the same attribute, so colours must be
 * set before clearing.
 */
#include "editor/screen/console.h"

#include "platform/cp437.h"

namespace vd {

// A rectangle off the screen or inside out is ignored and the old window stays; a valid one homes
// the cursor, which therefore starts inside it.
void TextConsole::SetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
    windowLeft_ = x1;
    windowTop_ = y1;
    windowRight_ = x2;
    windowBottom_ = y2;
    cells_.cursorColumn = x1;
    cells_.cursorRow = y1;
}

// The low four bits hold the text colour and the high four the background: 14 on 1 gives 0x1E.
void TextConsole::SetTextColour(uint8_t fg) { textAttr_ = static_cast<uint8_t>((textAttr_ & 0xF0) | (fg & 0x0F)); }

void TextConsole::SetTextBackground(uint8_t bg) { textAttr_ = static_cast<uint8_t>((textAttr_ & 0x0F) | ((bg & 0x0F) << 4)); }

// Within the window: a row blanked in the text colour from a column on,
// and a row's cells copied onto another row.
void TextConsole::BlankRow(int row, int fromColumn) {
    for (int column = fromColumn; column <= windowRight_; ++column) cells_.Put(column, row, {' ', textAttr_});
}

void TextConsole::CopyRow(int from, int to) {
    for (int column = windowLeft_; column <= windowRight_; ++column) cells_.Put(column, to, cells_.At(column, from));
}

void TextConsole::ClearScreen() {
    for (int row = windowTop_; row <= windowBottom_; ++row) BlankRow(row, windowLeft_);
    cells_.cursorColumn = windowLeft_;
    cells_.cursorRow = windowTop_;
}

void TextConsole::ClearToEndOfRow() {
    BlankRow(cells_.cursorRow, cells_.cursorColumn);
}

void TextConsole::MoveCursor(uint8_t col, uint8_t row) {
    // In a window starting at column 10, col 5 becomes 14; a target outside the window leaves the
    // cursor where it was.
    const int column = windowLeft_ + col - 1;
    const int absoluteRow = windowTop_ + row - 1;
    if (col < 1 || row < 1 || column > windowRight_ || absoluteRow > windowBottom_) return;
    cells_.cursorColumn = column;
    cells_.cursorRow = absoluteRow;
}

uint8_t TextConsole::CursorColumn() const { return static_cast<uint8_t>(cells_.cursorColumn - windowLeft_ + 1); }

uint8_t TextConsole::CursorRow() const { return static_cast<uint8_t>(cells_.cursorRow - windowTop_ + 1); }

// The column is kept, which is why WriteLine sends "\r\n". On the bottom row the text moves up
// instead of the cursor, copied from the top down so that each row is read before it is
// overwritten.
void TextConsole::NewLine() {
    if (cells_.cursorRow < windowBottom_) {
        ++cells_.cursorRow;
        return;
    }
    // Scroll the window up one row.
    for (int row = windowTop_; row < windowBottom_; ++row) CopyRow(row + 1, row);
    BlankRow(windowBottom_, windowLeft_);
}

void TextConsole::PutChar(uint8_t c) {
    switch (c) {
        case '\r':
            cells_.cursorColumn = windowLeft_;
            return;
        case '\n':
            NewLine();
            return;
        case '\b':
            if (cells_.cursorColumn > windowLeft_) --cells_.cursorColumn;
            return;
        case '\a':
            services_.Sound(800);
            services_.Delay(100);
            services_.NoSound();
            return;
        default:
            break;
    }
    cells_.Put(cells_.cursorColumn, cells_.cursorRow, {c, textAttr_});
    // Wrapping is immediate: filling the window's bottom right cell scrolls at once, and a line
    // exactly as wide as the window is followed by an empty row when WriteLine ends it.
    if (cells_.cursorColumn < windowRight_) {
        ++cells_.cursorColumn;
    } else {
        cells_.cursorColumn = windowLeft_;
        NewLine();
    }
}

void TextConsole::WriteText(std::string_view cp437) {
    for (char c : cp437) PutChar(static_cast<uint8_t>(c));
}

void TextConsole::WriteLine(std::string_view cp437) {
    WriteText(cp437);
    WriteText("\r\n");
}

void TextConsole::InsertLine() {
    // Working from the bottom up keeps each row intact until it has been copied; the window's last
    // row is lost.
    for (int row = windowBottom_; row > cells_.cursorRow; --row) CopyRow(row - 1, row);
    BlankRow(cells_.cursorRow, windowLeft_);
}

std::string ConsoleTextAboveCursor(const ScreenCells& cells) {
    std::string out;
    int last = cells.cursorRow - 1;
    const std::string cursorRow = cells.RowText(cells.cursorRow);
    // The cursor's own row counts only if something is on it: at row 5, rows 1 to 4 are taken, and
    // row 5 when not blank.
    if (cursorRow.find_last_not_of(' ') != std::string::npos) last = cells.cursorRow;
    for (int row = 1; row <= last; ++row) {
        std::string text = cells.RowText(row);
        // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is
        // erased.
        text.erase(text.find_last_not_of(' ') + 1);
        out += Cp437ToUtf8(text);
        out += '\n';
    }
    return out;
}

}  // namespace vd
