#pragma once

// What a caller's ANSI terminal shows of a bulletin: the cells it paints,
// with the PC colour of each. Only what the ANSI bulletins use is
// understood: clear screen, cursor forward, the colours, CR and LF. The
// tests hold the bytes of LASTCALL.ANS to the cells of the model they were
// written from.

#include <cstdint>
#include <string_view>
#include <vector>

namespace vd::test {

struct ScreenCell {
    static constexpr uint8_t kUnpainted = 0xFF;  // skipped over, never written

    char32_t ch = U' ';
    uint8_t colour = kUnpainted;  // PC colour 0-15
};

using ScreenRows = std::vector<std::vector<ScreenCell>>;

// Rows as far as something was written on them; 80 columns, as the PC's
// screen, with a line that reaches the edge going on in the next row.
ScreenRows RenderAnsiScreen(std::string_view ansiBulletin);

}  // namespace vd::test
