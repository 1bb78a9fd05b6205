#include "ncurses_terminal.h"

namespace vd::terminal {

struct NcursesTerminal::State {};

NcursesTerminal::NcursesTerminal(const std::string&, Options) : state_(std::make_unique<State>()) {}
NcursesTerminal::~NcursesTerminal() = default;
void NcursesTerminal::Close() {}
void NcursesTerminal::Show(const ScreenView&) {}
void NcursesTerminal::ReadInput(std::vector<InputEvent>&, bool) {}
bool NcursesTerminal::MouseReporting() const { return false; }
bool NcursesTerminal::Colour() const { return true; }
void NcursesTerminal::Sound(uint16_t) {}
void NcursesTerminal::NoSound() {}
void NcursesTerminal::Sleep(unsigned) {}

}  // namespace vd::terminal
