/*
 * Tests the string helpers that lay text out in a fixed width, strip a character from it and find
 * a character's last position. Most tests push a table of cases through one loop, where
 * SCOPED_TRACE names the case that failed. Inputs longer than 255 characters check that the text
 * is first cut to the length of a short string, because that cut decides which characters are left
 * to centre, justify or search.
 */
#include "editor/util/string_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vd {
namespace {

// One row for both CenterStr and RightJustifyStr. The width is a byte, so 255 is the widest field
// a case can ask for.
struct LayoutCase {
    std::string_view s;
    uint8_t width;
    char fill;
    std::string_view expected;
};

TEST(CenterStr, Table) {
    const LayoutCase cases[] = {
        {"abc", 6, '*', "*abc**"},        // odd difference: the extra fill goes right
        {"abc", 5, '*', "*abc*"},
        {"abc", 3, '*', "abc"},
        {"abcdefgh", 4, '*', "cdef"},     // the middle part
        {"abcdefg", 4, '*', "bcde"},      // odd difference: the extra character is cut on the right
        {"abc", 1, '*', "b"},
        {"", 5, '-', "-----"},
        {"abc", 0, '*', ""},
        {"", 0, '*', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.s << "\" in " << int{c.width} << " with " << c.fill);
        EXPECT_EQ(CenterStr(c.s, c.width, c.fill), c.expected);
    }
}

TEST(CenterStr, PromptLineOfEightyColumns) {
    const std::string line = CenterStr("Erase all entries!  Are you sure? (Y/N)", 80, ' ');
    ASSERT_EQ(line.size(), 80u);
    EXPECT_EQ(line.find('E'), 20u);  // (80 - 39) div 2 blanks before the text
    // The text ends at 20 + 39 - 1 = 58, which leaves 21 blanks after it: the odd one goes right.
    EXPECT_EQ(line.find_last_not_of(' '), 58u);
}

TEST(CenterStr, LongArgumentIsCutToAShortStringFirst) {
    const std::string text = std::string(255, 'a') + std::string(45, 'b');
    // Centring all 300 characters would skip (300 - 255) div 2 = 22 of them and let 22 of the b's
    // in. Cutting to 255 first leaves just the a's.
    EXPECT_EQ(CenterStr(text, 255, '*'), std::string(255, 'a'));
    EXPECT_EQ(CenterStr(text, 5, '*'), "aaaaa");
}

TEST(RightJustifyStr, Table) {
    const LayoutCase cases[] = {
        {"7", 2, '0', "07"},
        {"123", 2, '0', "12"},  // too long: cut on the right
        {"12", 2, '0', "12"},
        {"", 2, '0', "00"},
        {"19", 4, '0', "0019"},
        {"abc", 0, '0', ""},
        {"x", 6, ' ', "     x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.s << "\" in " << int{c.width} << " with " << c.fill);
        EXPECT_EQ(RightJustifyStr(c.s, c.width, c.fill), c.expected);
    }
    // 255 is the largest width a byte holds, and the 300 characters fill it with no room for the
    // fill character.
    EXPECT_EQ(RightJustifyStr(std::string(300, 'z'), 255, '0'), std::string(255, 'z'));
}

TEST(StripChar, Table) {
    // The mode says where ch is removed: L at the start, R at the end, B at both ends, A
    // throughout.
    struct Case {
        char mode;
        char ch;
        std::string_view s;
        std::string_view expected;
    };
    // The last row splits its literal in two because a hex escape takes in the hex digits after
    // it: \xFA12 would be one number, too large for a char.
    const Case cases[] = {
        {'B', ' ', "  a b  ", "a b"},  // the middle blank stays
        {'b', ' ', "  a b  ", "a b"},  // modes in lower case work too
        {'L', ' ', "  a b  ", "a b  "},
        {'l', ' ', "  a b  ", "a b  "},
        {'R', ' ', "  a b  ", "  a b"},
        {'r', ' ', "  a b  ", "  a b"},
        {'A', ' ', "  a b  ", "ab"},
        {'a', ' ', "  a b  ", "ab"},
        {'X', ' ', "  a b  ", "  a b  "},  // unknown mode: unchanged
        {' ', ' ', "  a b  ", "  a b  "},
        {'R', '0', "12.50000", "12.5"},
        {'R', '0', "100.", "100."},  // stops at the first other character
        {'B', '*', "a*b", "a*b"},
        {'L', ' ', "", ""},
        {'R', ' ', "", ""},
        {'B', ' ', "", ""},
        {'A', ' ', "", ""},
        {'L', '.', "....", ""},
        {'R', '.', "....", ""},
        {'B', '.', "....", ""},
        {'A', '.', "....", ""},
        {'B', '\xFA', "\xFA\xFA" "12\xFA", "12"},  // the editor's fill character 250
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " '" << c.ch << "' \"" << c.s << "\"");
        EXPECT_EQ(StripChar(c.mode, c.ch, c.s), c.expected);
    }
}

TEST(LastPos, Table) {
    // Positions count from 1 and 0 means not found, so index 254 is position 255, the last one the
    // byte result can name.
    std::string full(255, 'x');
    full[254] = '.';
    std::string first(255, 'x');
    first[0] = '.';
    // Index 299 is position 300, past the cut, so the search must answer 0 and not a wrapped
    // number.
    std::string beyond(300, 'x');
    beyond[299] = '.';
    struct Case {
        char ch;
        std::string s;
        uint8_t expected;
    };
    const Case cases[] = {
        {'.', "1.5.2", 4},
        {'.', "15", 0},
        {'.', "", 0},
        {'.', ".", 1},
        {'.', full, 255},     // a full short string is scanned from position 255
        {'.', first, 1},
        {'.', beyond, 0},     // only the first 255 characters count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.ch << "' in \"" << c.s << "\"");
        EXPECT_EQ(LastPos(c.ch, c.s), c.expected);
    }
}

TEST(ShortText, CutsAt255) {
    EXPECT_EQ(ShortText("abc"), "abc");
    // 256 is the shortest length that loses a character.
    EXPECT_EQ(ShortText(std::string(256, 'q')).size(), 255u);
}

}  // namespace
}  // namespace vd
