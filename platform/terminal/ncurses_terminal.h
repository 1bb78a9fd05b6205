#pragma once

#include <memory>
#include <string>

#include "terminal.h"

namespace vd::terminal {

// The real terminal, through ncursesw. Constructing it takes the terminal
// over (alternate screen, raw keys, mouse reporting where the terminal has
// it); destroying it gives the terminal back exactly as it was found. The
// same restore runs from signal handlers on SIGTERM, SIGHUP and crash
// signals, which then re-raise the signal. Ctrl-C arrives as a BreakEvent.
//
// A terminal smaller than 80 x 25 is refused before anything is drawn:
// the constructor throws ProgramExit{1, message naming both sizes}.
// Only one may exist at a time.
class NcursesTerminal : public Terminal {
public:
    struct Options {
        bool mouse = true;  // ask for mouse reports when the terminal has them
    };

    explicit NcursesTerminal(const std::string& programName) : NcursesTerminal(programName, Options{}) {}
    NcursesTerminal(const std::string& programName, Options options);
    ~NcursesTerminal() override;
    NcursesTerminal(const NcursesTerminal&) = delete;
    NcursesTerminal& operator=(const NcursesTerminal&) = delete;

    // Gives the terminal back early; the object then only discards output.
    void Close();

    void Show(const ScreenView& view) override;
    void ReadInput(std::vector<InputEvent>& events, bool wait) override;
    bool MouseReporting() const override;
    bool Colour() const override;
    void Sound(uint16_t hertz) override;
    void NoSound() override;
    void Sleep(unsigned milliseconds) override;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace vd::terminal
