#pragma once

// The PC numbers its eight dark colours black, blue, green, cyan, red,
// magenta, brown, light grey; ANSI numbers them black, red, green, yellow,
// blue, magenta, cyan, white. The one table between the two orders, for
// everything that writes or reads colours as ANSI numbers (the bulletins'
// SGR codes, the terminal under the editor). It only swaps pairs, so it
// leads back the same way.

#include <array>
#include <cstdint>

namespace vd {

inline constexpr std::array<uint8_t, 8> kPcToAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI number (0-7) of PC colour pc's dark form (its low three bits).
constexpr uint8_t AnsiColourNumber(uint8_t pc) { return kPcToAnsiColour[pc & 7]; }

// The PC colour (0-7) of ANSI number ansi (0-7).
constexpr uint8_t PcColourNumber(uint8_t ansi) { return kPcToAnsiColour[ansi & 7]; }

static_assert([] {
    for (uint8_t c = 0; c < 8; ++c)
        if (PcColourNumber(AnsiColourNumber(c)) != c) return false;
    return true;
}());

}  // namespace vd
