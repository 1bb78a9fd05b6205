#pragma once

#include <cstdint>
#include <ostream>

namespace vd::terminal {

// How a PC attribute byte is shown on a terminal. Colours are the
// terminal's numbers (ANSI order: 0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white; 8-15 their bright forms).
struct CellLook {
    int foreground = 7;
    int background = 0;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    friend bool operator==(const CellLook&, const CellLook&) = default;
};
std::ostream& operator<<(std::ostream& out, const CellLook& look);

// colours: how many the terminal has. With 16 or more, each PC colour has
// its own, bright backgrounds included; with 8, a bright foreground is the
// dark colour in bold and a bright background the dark one; without
// colours, light backgrounds become reverse video, bright text bold and
// blue text (the monochrome adapter's underline attribute) underlined.
CellLook LookOf(uint8_t attr, int colours);

}  // namespace vd::terminal
