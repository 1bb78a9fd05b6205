#pragma once

#include <memory>
#include <string>

#include "platform/terminal/terminal.h"

namespace vd::terminal {

// The real terminal, driven through its terminfo entry (ncurses' terminfo
// library; the drawing itself is ours). Constructing it takes the terminal
// over (alternate screen where there is one, raw keys, mouse reporting
// where the terminal has it); destroying it gives the terminal back exactly
// as it was found. The same restore runs from signal handlers on SIGTERM,
// SIGHUP and crash signals, which then re-raise the signal. Ctrl-C arrives
// as a BreakEvent. SIGTSTP gives the terminal back and stops; when the
// program is continued it takes the terminal again and redraws.
//
// Refused before anything is drawn or read: a terminal that cannot place
// the cursor or clear the screen (message on standard error, exit 1), and
// one smaller than 80 x 24 (the constructor throws ProgramExit{1, message
// naming both sizes}). On a terminal of 24 rows the PC screen's row 2,
// blank in every screen the programs draw, is left out: PC rows 3 to 25
// are shown on rows 2 to 24, and pointer reports are mapped the same way.
// While the window is shrunk below that size, a one-line notice replaces
// the screen and keys other than Ctrl-C are dropped.
//
// Text is shown and read in the locale's character set. The wait that
// tells a lone Esc from the start of a key's sequence is ESCDELAY
// milliseconds (input_pump.h). Only one may exist at a time.
//
// The parts, each tested alone: terminal_capabilities.h (the entry),
// row_painter.h (the bytes that bring a row up to date), tty_guard.h
// (modes and signals), input_pump.h (bytes to events).
class TerminfoTerminal : public Terminal {
public:
    struct Options {
        bool mouse = true;  // ask for mouse reports when the terminal has them
    };

    explicit TerminfoTerminal(const std::string& programName) : TerminfoTerminal(programName, Options{}) {}
    TerminfoTerminal(const std::string& programName, Options options);
    ~TerminfoTerminal() override;
    TerminfoTerminal(const TerminfoTerminal&) = delete;
    TerminfoTerminal& operator=(const TerminfoTerminal&) = delete;

    // Gives the terminal back early; the object then only discards output.
    // With clearScreen the terminal's normal screen is cleared too and the
    // cursor left at its top, as the program's own screen was at its end.
    void Close(bool clearScreen = false);

    // The program's screen is one of its own, which goes when the terminal
    // is given back; without one it stays standing unless cleared.
    bool AlternateScreen() const;

    // CP437 text in the terminal's character set, for lines written after
    // the terminal is given back.
    std::string LocaleText(std::string_view cp437) const;

    void Show(const ScreenView& view) override;
    void ReadInput(std::vector<InputEvent>& events, bool wait) override;
    bool MouseReporting() const override;
    bool Colour() const override;
    void Sound(uint16_t hertz) override;
    void NoSound() override;
    void Sleep(unsigned milliseconds) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vd::terminal
