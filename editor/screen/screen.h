#pragma once

// The editor's text screen, keyboard and mouse.
//
// One Screen object holds all of it: the 80 x 25 cells (ScreenCells, plain
// data), the video state, the console's window, colour and cursor, and the
// key reader's state (MouseInstalled, thresholds, ExtendedKey). It draws and
// reads through a terminal::Terminal that the program owns and that must
// outlive the Screen. There are no globals: two Screens on two terminals
// are independent.
//
// A program:
//     vd::terminal::TerminfoTerminal terminal("VDCONFIG");  // throws ProgramExit{1, ...} below 80 x 24
//     vd::Screen screen(terminal);
//     screen.InitVideo(); screen.InitScreen(); screen.InitMouse();
//     screen.WriteAt(19, 3, 14, 1, text);                  // CP437 bytes
//     uint8_t key = screen.GetKey();                       // shows the screen, then waits
//     if (screen.ExtendedKey() && key == vd::KeyF10) ...
// Leaving the terminal restores it (destructor); do it before writing lines
// to standard output. Ctrl-C throws vd::ProgramExit{255, "^C\n"} out of
// GetKey; let it unwind to vd::GuardedMain. Writes only change the cells;
// the terminal is brought up to date when the program waits for a key or
// pauses (GetKey, PromptKey, Delay) or calls Flush.
//
// A test:
//     vd::test::HeadlessTerminal terminal;                 // tests/support; Options{.colour, .mouse}
//     terminal.ExtendedKey(72);                            // scan code of Up: one arrival
//     terminal.Keys("abc");                                // three arrivals
//     terminal.MouseMove(0, -1);                           // pointer one row up
//     terminal.Arrive({vd::terminal::PcKey::Char('x'), terminal.PointerMove(0, -1)});  // together
//     terminal.MousePress(vd::terminal::kLeftButton);
//     vd::Screen screen(terminal);
//     screen.InitVideo(); screen.InitScreen(); screen.InitMouse();
//     ... run the code under test ...
//     screen.Cells().RowText(24), screen.Cells().AttrAt(19, 3), screen.Cells().cursorColumn
//     terminal.RowText(24)        // what was last shown on the "terminal"
//     terminal.Effects()          // {SoundOf(750), PauseOf(150), Silence()} ...
// Waiting for input past the script's end throws test::ScriptExhausted.
//
// Column and row arguments count from 1, as on the PC. Writes that would
// leave the screen or a save buffer are cut where they would leave it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "editor/screen/key_codes.h"
#include "platform/terminal/pc_services.h"
#include "editor/screen/screen_cells.h"
#include "platform/terminal/terminal.h"

namespace vd {

class Screen {
public:
    explicit Screen(terminal::Terminal& terminal);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Video state, set once at start-up.
    void InitVideo();
    void InitScreen();
    uint16_t VideoSegment() const { return videoSegment_; }
    bool ColourScreen() const { return colourScreen_; }
    bool SnowCheck() const { return snowCheck_; }
    uint8_t ScreenRows() const { return screenRows_; }

    // Direct screen output.
    static uint8_t MakeAttr(uint8_t fg, uint8_t bg) { return static_cast<uint8_t>(bg * 16 + fg); }
    void ScreenWrite(uint8_t col, uint8_t row, uint8_t attr, std::string_view text);
    void WriteAt(uint8_t col, uint8_t row, uint8_t fg, uint8_t bg, std::string_view text);
    // The buffer holds w x (y2 - y1 + 1) cells of 2 bytes, w = x2 - x1 + 1
    // in 8 bits; AreaBytes gives that size.
    static size_t AreaBytes(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
    void SaveArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<uint8_t> buffer) const;
    void RestoreArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<const uint8_t> buffer);
    void PromptKey(uint8_t col, uint8_t row, uint8_t fg, uint8_t bg, std::string_view text, uint8_t& key);
    void PlaceCursor(uint8_t col, uint8_t row);
    void SetCursorShape(uint8_t top, uint8_t bottom);
    void BlockCursor();
    void UnderlineCursor();

    // Keyboard and mouse.
    void InitMouse();  // the key reader's start-up: mouse detection and thresholds
    bool MouseInstalled() const { return mouseInstalled_; }
    int16_t ColumnThreshold() const { return columnThreshold_; }
    int16_t RowThreshold() const { return rowThreshold_; }
    uint8_t GetKey();
    bool ExtendedKey() const { return extendedKey_; }

    // Tone, silence and delay; the screen is shown before a pause.
    void Sound(uint16_t hertz);
    void NoSound();
    void Delay(unsigned milliseconds);
    void Flush();

    // The console: a window of rows and columns (the whole screen at
    // start), a text colour, a cursor; text written at the cursor wraps at
    // the window's right edge and scrolls the window at its bottom.
    void SetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);  // ignored when not on the screen
    void SetTextColour(uint8_t fg);       // 0-15
    void SetTextBackground(uint8_t bg);   // 0-15
    uint8_t TextAttr() const { return textAttr_; }
    void ClearScreen();                   // the window, in the text colour; cursor to its top left
    void ClearToEndOfRow();
    void MoveCursor(uint8_t col, uint8_t row);  // within the window; ignored outside it
    uint8_t CursorColumn() const;         // within the window
    uint8_t CursorRow() const;
    void WriteText(std::string_view cp437);   // CR, LF, BS and BEL act as on the console
    void WriteLine(std::string_view cp437 = {});
    void InsertLine();                    // a blank row at the cursor; the window's rows below move down

    const ScreenCells& Cells() const { return cells_; }
    terminal::PcServices& Services() { return services_; }

private:
    void PutConsoleChar(uint8_t c);
    void NewLine();
    void BlankRow(int row, int fromColumn);
    void CopyRow(int from, int to);

    terminal::PcServices services_;
    ScreenCells cells_;

    uint16_t videoSegment_ = 0;
    bool colourScreen_ = false;
    bool snowCheck_ = false;
    uint8_t screenRows_ = 0;

    uint8_t windowLeft_ = 1, windowTop_ = 1, windowRight_ = kScreenColumns, windowBottom_ = kScreenRows;
    uint8_t textAttr_ = 7;

    bool mouseInstalled_ = false;
    int16_t columnThreshold_ = 0;
    int16_t rowThreshold_ = 0;
    bool extendedKey_ = false;
};

// What the console wrote on rows 1 to the cursor's row (the rows above the
// cursor, plus the cursor's row when it holds text), as UTF-8 lines without
// trailing blanks: for a program to repeat its closing lines on standard
// output after it has given the terminal back.
std::string ConsoleTextAboveCursor(const ScreenCells& cells);

}  // namespace vd
