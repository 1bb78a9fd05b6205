#pragma once

// What a terminal can do, as its terminfo entry says: read once when the
// terminal is taken over, then plain data for the row painter and the
// input pump. The sequences keep their terminfo names.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/terminal.h"

namespace vd::terminal {

struct TerminalCapabilities {
    // Plain sequences, without their padding delays ($<5>), which no
    // terminal emulator needs and which we do not time; empty where the
    // terminal lacks them.
    std::string clear, sgr0, bold, rev, smul, civis, cnorm;
    std::string smcup, rmcup;        // the alternate screen
    std::string ich1, dch1;          // one character inserted or deleted, the rest of the row shifted
    std::string cuf1, cub1, bel;     // cuf1 is never a blank, which would paint over a cell
    // Parameterised sequences, for Expand.
    std::string cup, cuf, cub, setaf, setab;
    bool skipLastCell = false;       // writing the bottom right cell would scroll the screen
    int colours = 0;                 // 0, 8 or 16: colours beyond 16 are not used
    bool mouse = false;              // the terminal reports the mouse (kmous)
    bool cursorStyles = false;       // DECSCUSR sets the cursor's shape
    int width = 0, height = 0;       // the size in the entry, for when the window does not tell
    std::vector<std::pair<std::string, PcKey>> keys;  // the entry's own key sequences

    bool AlternateScreen() const { return !rmcup.empty(); }
};

// The entry of the terminal type; none when terminfo does not know it.
std::optional<TerminalCapabilities> ReadTerminfo(const std::string& term);

// A parameterised sequence with its arguments; empty when the terminal
// lacks it.
std::string Expand(const std::string& capability, int a, int b = 0);

}  // namespace vd::terminal
