#pragma once

// The console: a window of rows and columns (the whole screen at start), a
// text colour and a cursor. Text written at the cursor wraps at the
// window's right edge and scrolls the window at its bottom; CR, LF, BS and
// BEL act as on the PC's console. Columns and rows count from 1.

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/screen/screen_cells.h"
#include "platform/terminal/pc_services.h"

namespace vd {

class TextConsole {
public:
    TextConsole(ScreenCells& cells, terminal::PcServices& services) : cells_(cells), services_(services) {}
    TextConsole(const TextConsole&) = delete;
    TextConsole& operator=(const TextConsole&) = delete;

    void SetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);  // ignored when not on the screen
    uint8_t WindowBottom() const { return windowBottom_; }
    void SetTextColour(uint8_t fg);       // 0-15
    void SetTextBackground(uint8_t bg);   // 0-15
    uint8_t TextAttr() const { return textAttr_; }
    void ClearScreen();                   // the window, in the text colour; cursor to its top left
    void ClearToEndOfRow();
    void MoveCursor(uint8_t col, uint8_t row);  // within the window; ignored outside it
    uint8_t CursorColumn() const;         // within the window
    uint8_t CursorRow() const;
    void WriteText(std::string_view cp437);
    void WriteLine(std::string_view cp437 = {});
    void InsertLine();                    // a blank row at the cursor; the window's rows below move down

private:
    void PutChar(uint8_t c);
    void NewLine();
    void BlankRow(int row, int fromColumn);
    void CopyRow(int from, int to);

    ScreenCells& cells_;
    terminal::PcServices& services_;
    uint8_t windowLeft_ = 1, windowTop_ = 1, windowRight_ = kScreenColumns, windowBottom_ = kScreenRows;
    uint8_t textAttr_ = 7;
};

// What the console wrote on rows 1 to the cursor's row (the rows above the
// cursor, plus the cursor's row when it holds text), as UTF-8 lines without
// trailing blanks: for a program to repeat its closing lines on standard
// output after it has given the terminal back.
std::string ConsoleTextAboveCursor(const ScreenCells& cells);

}  // namespace vd
