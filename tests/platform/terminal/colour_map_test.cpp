/*
 * Checks that LookOf turns an attribute byte and a terminal's number of colours into the terminal
 * colours and flags to draw it with, first against a table for 256, 16, 8 and no colours, then by
 * comparing the colour numbers pair by pair.
 */
#include "platform/terminal/colour_map.h"

#include <gtest/gtest.h>

namespace vd::terminal {
namespace {

CellLook Look(int fg, int bg, bool bold = false, bool reverse = false, bool underline = false) {
    return CellLook{fg, bg, bold, reverse, underline};
}

TEST(ColourMap, AttributesOnTerminalsWithAndWithoutColours) {
    struct Case {
        uint8_t attr;
        int colours;
        CellLook expected;
    };
    // The low four bits are the foreground, the high four the background, and the PC's red and
    // blue bits change places: 0x1E is foreground 14 (1110) on 1 (0001), so 11 (1011) on 4 (0100).
    const Case cases[] = {
        // 16 colours and more: every PC colour its own, backgrounds too.
        {0x07, 256, Look(7, 0)},   {0x1E, 256, Look(11, 4)},  {0x70, 16, Look(0, 7)},    {0x1B, 16, Look(14, 4)},
        {0x0F, 16, Look(15, 0)},   {0x08, 16, Look(8, 0)},    {0x31, 16, Look(4, 6)},    {0x45, 16, Look(5, 1)},
        {0x26, 16, Look(3, 2)},    {0x8F, 16, Look(15, 8)},   {0xF0, 16, Look(0, 15)},   {0xC9, 16, Look(12, 9)},
        // 8 colours: bright foregrounds in bold, bright backgrounds dark.
        {0x1E, 8, Look(3, 4, true)}, {0x07, 8, Look(7, 0)},   {0x8F, 8, Look(7, 0, true)}, {0xF8, 8, Look(0, 7, true)},
        // No colours.
        {0x07, 0, Look(7, 0)},     {0x70, 0, Look(7, 0, false, true)}, {0x0F, 0, Look(7, 0, true)},
        {0x01, 0, Look(7, 0, false, false, true)},  {0x09, 0, Look(7, 0, true, false, true)},
        {0x78, 0, Look(7, 0, true, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attr " << int(c.attr) << " with " << c.colours << " colours");
        EXPECT_EQ(LookOf(c.attr, c.colours), c.expected);
    }
}

TEST(ColourMap, SixteenColoursAreAllDistinct) {
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b) {
            EXPECT_NE(LookOf(static_cast<uint8_t>(a), 16).foreground, LookOf(static_cast<uint8_t>(b), 16).foreground);
            // Shifted left by four, the same number lands in the background half: 14 becomes 0xE0.
            EXPECT_NE(LookOf(static_cast<uint8_t>(a << 4), 16).background, LookOf(static_cast<uint8_t>(b << 4), 16).background);
        }
}

}  // namespace
}  // namespace vd::terminal
