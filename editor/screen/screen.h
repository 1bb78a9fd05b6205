#pragma once

// The editor's text screen, keyboard and mouse: one Screen holds the 80 x 25
// cells (ScreenCells, plain data), the PC services over the terminal, and
// the three parts that work on them:
//   Console()   the console: window, text colour, wrapping and scrolling (console.h);
//   Keyboard()  the key reader: keys and mouse as key codes (key_reader.h);
//   Video()     direct video: writes into the cells, areas, prompts, the cursor (direct_video.h).
// It draws and reads through a terminal::Terminal that the program owns and
// that must outlive the Screen. There are no globals: two Screens on two
// terminals are independent.
//
// A program:
//     vd::terminal::TerminfoTerminal terminal("VDCONFIG");  // throws ProgramExit{1, ...} below 80 x 24
//     vd::Screen screen(terminal);
//     screen.Start();
//     screen.Video().WriteAt(19, 3, 14, 1, text);           // CP437 bytes
//     uint8_t key = screen.Keyboard().GetKey();              // shows the screen, then waits
//     if (screen.Keyboard().ExtendedKey() && key == vd::KeyF10) ...
// Leaving the terminal restores it (destructor); do it before writing lines
// to standard output. Ctrl-C throws vd::ProgramExit{255, "^C\n"} out of
// GetKey; let it unwind to vd::GuardedMain. Writes only change the cells;
// the terminal is brought up to date when the program waits for a key or
// pauses (GetKey, PromptKey, Services().Delay) or calls Services().Flush.
//
// A test:
//     vd::test::HeadlessTerminal terminal;                  // tests/support; Options{.colour, .mouse}
//     terminal.ExtendedKey(72);                             // scan code of Up: one arrival
//     terminal.Keys("abc");                                 // three arrivals
//     terminal.MouseMove(0, -1);                            // pointer one row up
//     terminal.Arrive({vd::terminal::PcKey::Char('x'), terminal.PointerMove(0, -1)});  // together
//     terminal.MousePress(vd::terminal::kLeftButton);
//     vd::Screen screen(terminal);
//     screen.Start();
//     ... run the code under test ...
//     screen.Cells().RowText(24), screen.Cells().AttrAt(19, 3), screen.Cells().cursorColumn
//     terminal.RowText(24)        // what was last shown on the "terminal"
//     terminal.Effects()          // {SoundOf(750), PauseOf(150), Silence()} ...
// Waiting for input past the script's end throws test::ScriptExhausted.

#include "editor/screen/console.h"
#include "editor/screen/direct_video.h"
#include "editor/screen/key_reader.h"
#include "editor/screen/screen_cells.h"
#include "platform/terminal/pc_services.h"
#include "platform/terminal/terminal.h"

namespace vd {

class Screen {
public:
    explicit Screen(terminal::Terminal& terminal);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // A program's start-up: InitVideo, InitScreen, InitMouse.
    void Start();

    TextConsole& Console() { return console_; }
    KeyReader& Keyboard() { return keyboard_; }
    DirectVideo& Video() { return video_; }
    const DirectVideo& Video() const { return video_; }

    const ScreenCells& Cells() const { return cells_; }
    // Tone, silence and delay, and the screen shown at once (Flush).
    terminal::PcServices& Services() { return services_; }

private:
    terminal::PcServices services_;
    ScreenCells cells_;
    TextConsole console_;
    KeyReader keyboard_;
    DirectVideo video_;
};

}  // namespace vd
