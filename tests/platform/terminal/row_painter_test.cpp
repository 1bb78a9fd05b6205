// The row painter alone: what a row shows and what it is to show in, the
// bytes out, with readable ANSI-style capabilities.

#include "platform/terminal/row_painter.h"

#include <gtest/gtest.h>

#include <string>

namespace vd::terminal {
namespace {

TerminalCapabilities Ansi(bool shifts) {
    TerminalCapabilities caps;
    caps.cup = "\x1b[%i%p1%d;%p2%dH";
    caps.cuf = "\x1b[%p1%dC";
    caps.cub = "\x1b[%p1%dD";
    caps.cuf1 = "\x1b[C";
    caps.cub1 = "\b";
    caps.sgr0 = "\x1b[m";
    caps.bold = "\x1b[1m";
    caps.rev = "\x1b[7m";
    caps.smul = "\x1b[4m";
    caps.setaf = "\x1b[3%p1%dm";
    caps.setab = "\x1b[4%p1%dm";
    caps.colours = 8;
    if (shifts) {
        caps.ich1 = "\x1b[@";
        caps.dch1 = "\x1b[P";
    }
    return caps;
}

const TerminalCapabilities kShifts = Ansi(true);
const TerminalCapabilities kNoShifts = Ansi(false);

const LocaleCharset& Utf8() {
    static const LocaleCharset charset("UTF-8");
    return charset;
}

// A pen at (row, column), the rendition of attribute 7 set.
Pen PenAt(const TerminalCapabilities& caps, int row, int column, bool known = true) {
    Pen pen;
    pen.caps = &caps;
    pen.charset = &Utf8();
    pen.row = row;
    pen.column = column;
    pen.cursorKnown = known;
    pen.rendition = Rendition{7, 0, false, false, false};
    return pen;
}

// A row that shows text (in attribute 7) and blanks after it.
TermRow Shows(const std::string& text) {
    TermRow row;
    for (int c = 0; c < kColumns; ++c)
        row[static_cast<size_t>(c)] = TermCell{c < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(c)]) : uint8_t{' '}, 7, true};
    return row;
}

std::array<Cell, kColumns> Wants(const std::string& text, uint8_t attr = 7) {
    std::array<Cell, kColumns> row;
    for (int c = 0; c < kColumns; ++c)
        row[static_cast<size_t>(c)] = Cell{c < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(c)]) : uint8_t{' '}, attr};
    return row;
}

const std::string kField = "C:\\EZYabcdefghijklmnopqrstuvwxyz0123456789";
const std::string kFieldWithX = "C:\\EZYabcdXefghijklmnopqrstuvwxyz0123456789";  // X inserted at column 10

struct Case {
    const char* name;
    const TerminalCapabilities* caps;
    int penRow, penColumn;
    bool penKnown;
    std::string shown, wanted;
    std::string bytes;
    int columnAfter;  // where the cursor stands afterwards
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PaintRowTable : public ::testing::TestWithParam<Case> {};

TEST_P(PaintRowTable, SendsTheseBytes) {
    const Case& c = GetParam();
    Pen pen = PenAt(*c.caps, c.penRow, c.penColumn, c.penKnown);
    TermRow shown = Shows(c.shown);
    PaintRow(pen, 0, shown, Wants(c.wanted), kColumns - 1, kColumns);
    EXPECT_EQ(pen.out, c.bytes);
    EXPECT_EQ(shown, Shows(c.wanted)) << "the row as it now shows";
    if (!c.bytes.empty()) {
        EXPECT_TRUE(pen.cursorKnown);
        EXPECT_EQ(pen.row, 0);
        EXPECT_EQ(pen.column, c.columnAfter);
    }
}

const Case kCases[] = {
    {"unchanged_row_sends_nothing", &kShifts, 0, 0, true, "Ezycom", "Ezycom", "", 0},
    {"near_cell_written_over_rather_than_moved_to", &kShifts, 0, 0, true, "abcdef", "abXdef", "abX", 3},
    {"far_cell_moved_to_relatively", &kShifts, 0, 0, true, "abc", "abc" + std::string(37, ' ') + "X", "\x1b[40CX", 41},
    {"one_left_is_the_short_move", &kShifts, 0, 3, true, "abcdef", "abXdef", "\bX", 3},
    {"cursor_on_another_row_is_placed", &kShifts, 5, 0, true, "abcdef", "abXdef", "\x1b[1;3HX", 3},
    {"cursor_unknown_is_placed", &kShifts, 0, 0, false, "abcdef", "abXdef", "\x1b[1;3HX", 3},
    {"two_stretches_with_a_move_between", &kShifts, 0, 0, true, "a" + std::string(30, '.') + "b", "X" + std::string(30, '.') + "Y", "X\x1b[30CY", 32},
    // A character typed in the middle of a field: the terminal deletes a
    // blank at the end of the stretch and opens a cell for it.
    {"insertion_shifted_by_the_terminal", &kShifts, 0, 0, true, kField, kFieldWithX, "\x1b[42C\x1b[P\x1b[32D\x1b[@X", 11},
    {"deletion_shifted_by_the_terminal", &kShifts, 0, 0, true, kFieldWithX, kField, "\x1b[10C\x1b[P\x1b[32C\x1b[@ ", 43},
    {"insertion_rewritten_without_insert_character", &kNoShifts, 0, 0, true, kField, kFieldWithX, "\x1b[10C" + kFieldWithX.substr(10), 43},
    {"short_stretch_rewritten_when_that_is_shorter", &kShifts, 0, 0, true, "abcd", "aXbcd", "aXbcd", 5},
};
INSTANTIATE_TEST_SUITE_P(Rows, PaintRowTable, ::testing::ValuesIn(kCases), [](const auto& i) { return std::string(i.param.name); });

TEST(PaintRow, ColoursAreSetOnlyWhenTheyChange) {
    Pen pen = PenAt(kShifts, 0, 0);
    TermRow shown = Shows("abc");
    std::array<Cell, kColumns> wanted = Wants("abc");
    wanted[1].attr = 0x1E;  // yellow on blue: bright brown, so bold with 8 colours
    PaintRow(pen, 0, shown, wanted, kColumns - 1, kColumns);
    EXPECT_EQ(pen.out, "a\x1b[1m\x1b[33m\x1b[44mb");
    // Back to light grey on black: bold can only be switched off by a reset.
    pen.out.clear();
    PaintRow(pen, 0, shown, Wants("abc"), kColumns - 1, kColumns);
    EXPECT_EQ(pen.out, "\b\x1b[m\x1b[37m\x1b[40mb");
}

TEST(PaintRow, UnknownCellsAreAllWrittenAndTheLastColumnLosesTheCursor) {
    Pen pen = PenAt(kShifts, 0, 0);
    TermRow shown{};  // after a clear
    PaintRow(pen, 0, shown, Wants("ab"), kColumns - 1, kColumns);
    EXPECT_EQ(pen.out, "ab" + std::string(78, ' '));
    EXPECT_FALSE(pen.cursorKnown) << "past the last column the cursor is where the terminal puts it";
    EXPECT_EQ(shown, Shows("ab"));
}

TEST(PaintRow, ColumnsAfterTheLastAreLeftAlone) {
    Pen pen = PenAt(kShifts, 0, 0);
    TermRow shown = Shows("");
    std::array<Cell, kColumns> wanted = Wants("a");
    wanted[79].ch = 'Z';  // the bottom right cell of a terminal that would scroll
    PaintRow(pen, 0, shown, wanted, kColumns - 2, kColumns);
    EXPECT_EQ(pen.out, "a");
    EXPECT_EQ(shown[79].ch, ' ');
}

TEST(PaintRow, CharactersInTheLocalesSetAndNulAsABlank) {
    const LocaleCharset latin1("ISO-8859-1");
    for (const auto& [charset, dot] : {std::pair{&Utf8(), std::string("\xC2\xB7")}, std::pair{&latin1, std::string("\xB7")}}) {
        Pen pen = PenAt(kShifts, 0, 0);
        pen.charset = charset;
        TermRow shown = Shows("xy");
        std::array<Cell, kColumns> wanted = Wants("");
        wanted[0].ch = 250;  // the small dot
        wanted[1].ch = 0;
        PaintRow(pen, 0, shown, wanted, kColumns - 1, kColumns);
        EXPECT_EQ(pen.out, dot + " ") << charset->Codeset();
    }
}

}  // namespace
}  // namespace vd::terminal
