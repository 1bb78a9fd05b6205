/*
 * Splits a PC attribute byte into its two colour halves and, by the terminal's colour count, turns
 * them into colour numbers, flags or both, keeping no state.
 */
#include "platform/terminal/colour_map.h"

#include "platform/ansi_colour_order.h"

namespace vd::terminal {

std::ostream& operator<<(std::ostream& out, const CellLook& look) {
    out << "fg " << look.foreground << " bg " << look.background;
    if (look.bold) out << " bold";
    if (look.reverse) out << " reverse";
    if (look.underline) out << " underline";
    return out;
}

CellLook LookOf(uint8_t attr, int colours) {
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;
    CellLook look;
    if (colours < 8) {
        // Black text is required too: 0x70 gives reverse, while 0x17 stays plain.
        look.reverse = (bg & 7) != 0 && (fg & 7) == 0;
        look.bold = (fg & 8) != 0;
        look.underline = (fg & 7) == 1 && (bg & 7) == 0;
        return look;
    }
    look.foreground = AnsiColourNumber(static_cast<uint8_t>(fg));
    look.background = AnsiColourNumber(static_cast<uint8_t>(bg));
    if (colours >= 16) {
        // Bright adds 8 here, so AnsiColourNumber must return 0-7 even for inputs 8-15, or the sum
        // passes 15.
        if (fg & 8) look.foreground += 8;
        if (bg & 8) look.background += 8;
    } else {
        look.bold = (fg & 8) != 0;
    }
    return look;
}

}  // namespace vd::terminal
