/*
 * Checks the layer that writes characters and attributes straight into the cells of an 80 by 25
 * screen, copies rectangles out and back, and shapes and places the cursor. A write changes the
 * cells held by Screen, and the terminal sees them once the program waits for a key, delays or
 * flushes. Tests therefore read Cells() for the effect of a call and the terminal for what a user
 * would see. Several compare all bytes of the screen with an earlier copy, so that a stray write
 * anywhere shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/screen/screen.h"
#include "tests/support/headless_terminal.h"

namespace vd {
namespace {

using terminal::CursorShape;
using test::HeadlessTerminal;

class ScreenOutput : public ::testing::Test {
protected:
    // The members are built before this body runs, so Start finds the terminal and the screen
    // ready.
    ScreenOutput() {
        screen.Start();
    }

    // Every cell different, so that a misplaced copy shows.
    void FillPattern() {
        // The characters run from '!' to 'z', so no cell is blank, and neighbours differ: one
        // column on moves the character by 1, one row down by 80, both modulo 90. The attribute
        // reaches at most 25 * 3 + 80 = 155 and fits its byte.
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col)
                video.ScreenWrite(static_cast<uint8_t>(col), static_cast<uint8_t>(row), static_cast<uint8_t>(row * 3 + col),
                                   std::string(1, static_cast<char>('!' + (row * 80 + col) % 90)));
    }

    // Must stay ahead of screen, which is built on it, as video is taken from screen.
    HeadlessTerminal terminal;
    Screen screen{terminal};
    DirectVideo& video = screen.Video();
};

TEST_F(ScreenOutput, WriteSetsCharacterAndAttributeOfEachCell) {
    video.WriteAt(19, 3, 14, 1, "C:\\EZY");
    EXPECT_EQ(screen.Cells().RowText(3).substr(18, 6), "C:\\EZY");
    // Text colour 14 on background 1 is 1 * 16 + 14 = 0x1E. Six letters from column 19 end at
    // column 24, so column 25 keeps the attribute 7 it had.
    for (int col = 19; col <= 24; ++col) EXPECT_EQ(screen.Cells().AttrAt(col, 3), 0x1E);
    EXPECT_EQ(screen.Cells().AttrAt(25, 3), 7);
    EXPECT_EQ(screen.Cells().CharAt(18, 3), ' ');
    // The layout of screen memory: cell (c, r) at byte ((r - 1) * 80 + (c - 1)) * 2.
    EXPECT_EQ(screen.Cells().bytes[((3 - 1) * 80 + (19 - 1)) * 2], 'C');
    // The attribute follows its character: (2 * 80 + 18) * 2 = 356 holds the C and 357 its
    // colours.
    EXPECT_EQ(screen.Cells().bytes[((3 - 1) * 80 + (19 - 1)) * 2 + 1], 0x1E);
}

TEST_F(ScreenOutput, TextPastColumn80GoesOnAtTheNextRow) {
    // Columns 75-80 take six characters; the other four go to columns 1-4.
    video.ScreenWrite(75, 3, 0x4F, "ABCDEFGHIJ");
    EXPECT_EQ(screen.Cells().RowText(3).substr(74), "ABCDEF");
    EXPECT_EQ(screen.Cells().RowText(4).substr(0, 5), "GHIJ ");
    EXPECT_EQ(screen.Cells().AttrAt(80, 3), 0x4F);
    EXPECT_EQ(screen.Cells().AttrAt(4, 4), 0x4F);
    EXPECT_EQ(screen.Cells().AttrAt(5, 4), 7);
    // One column further right, five characters fit (columns 76-80) and five go on to row 11.
    video.ScreenWrite(76, 10, 0x4F, "abcdefghij");
    EXPECT_EQ(screen.Cells().RowText(10).substr(75), "abcde");
    EXPECT_EQ(screen.Cells().RowText(11).substr(0, 6), "fghij ");
}

TEST_F(ScreenOutput, OnlyTheFirst80CharactersAreWritten) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += static_cast<char>('0' + i % 10);
    video.ScreenWrite(1, 5, 0x17, text);
    EXPECT_EQ(screen.Cells().RowText(5), text.substr(0, 80));
    // The other 20 characters are dropped. They would otherwise have wrapped to row 6.
    EXPECT_EQ(screen.Cells().RowText(6), std::string(80, ' '));
    EXPECT_EQ(screen.Cells().AttrAt(1, 6), 7);

    // The limit counts characters, not columns. From column 41, 40 land on row 10 and 40 on row
    // 11, and the blank in column 41 of row 11 shows that the text stops there.
    video.ScreenWrite(41, 10, 0x17, text);
    EXPECT_EQ(screen.Cells().RowText(10).substr(40), text.substr(0, 40));
    EXPECT_EQ(screen.Cells().RowText(11).substr(0, 41), text.substr(40, 40) + " ");
}

TEST_F(ScreenOutput, EmptyTextWritesNothing) {
    const ScreenCells before = screen.Cells();
    video.ScreenWrite(1, 1, 0x70, "");
    // Compares the attributes as well, so an empty text must not even colour the cell it points
    // at.
    EXPECT_EQ(screen.Cells().bytes, before.bytes);
}

TEST_F(ScreenOutput, WritesThatWouldLeaveTheScreenAreCutThere) {
    FillPattern();
    ScreenCells expected = screen.Cells();
    // The last six cells, then the end of screen memory.
    video.ScreenWrite(75, 25, 0x70, "ABCDEFGHIJ");
    // Cell (75, 25) has index 24 * 80 + 74 = 1994, and the last of the 2000 cells has 1999, so A
    // to F fit and G to J are cut.
    for (int i = 0; i < 6; ++i) {
        expected.bytes[(24 * 80 + 74 + static_cast<size_t>(i)) * 2] = static_cast<uint8_t>('A' + i);
        expected.bytes[(24 * 80 + 74 + static_cast<size_t>(i)) * 2 + 1] = 0x70;
    }
    // Column 0 lies before (1, 1): only the second character lands.
    video.ScreenWrite(0, 1, 0x70, "xy");
    expected.bytes[0] = 'y';
    expected.bytes[1] = 0x70;
    EXPECT_EQ(screen.Cells().bytes, expected.bytes);
    // Starts from which 80 characters reach no cell. From (1, 0) they cover indexes -80 to -1 and
    // stop just before the screen, and (1, 26) is index 2000, the first one behind it. An
    // 80-character text makes the first case as tight as it can be.
    for (auto [col, row] : std::vector<std::pair<uint8_t, uint8_t>>{{1, 0}, {1, 26}, {255, 25}, {255, 255}, {0, 0}}) {
        SCOPED_TRACE(testing::Message() << "col " << int(col) << " row " << int(row));
        video.ScreenWrite(col, row, 0x70, std::string(80, '#'));
        EXPECT_EQ(screen.Cells().bytes, expected.bytes);
    }
}

TEST_F(ScreenOutput, MakeAttrIsEightBitArithmeticWithoutMasking) {
    EXPECT_EQ(DirectVideo::MakeAttr(14, 1), 0x1E);
    EXPECT_EQ(DirectVideo::MakeAttr(0, 7), 0x70);
    EXPECT_EQ(DirectVideo::MakeAttr(15, 15), 0xFF);
    // The attribute is background * 16 + text colour, cut to eight bits. Here 16 + 16 = 32, so a
    // text colour of 16 spills into the background. Below, 16 * 16 = 256 drops out and leaves 0.
    EXPECT_EQ(DirectVideo::MakeAttr(16, 1), 0x20);
    EXPECT_EQ(DirectVideo::MakeAttr(0, 16), 0x00);
    EXPECT_EQ(DirectVideo::MakeAttr(255, 0), 0xFF);
}

TEST_F(ScreenOutput, SaveAndRestoreRoundTrip) {
    FillPattern();
    const ScreenCells original = screen.Cells();
    std::vector<uint8_t> buffer(DirectVideo::AreaBytes(10, 5, 20, 8));
    // Both edges count: columns 10-20 are 11, rows 5-8 are 4, and each cell takes two bytes.
    ASSERT_EQ(buffer.size(), 11u * 4 * 2);
    video.SaveArea(10, 5, 20, 8, buffer);
    // Row after row, w cells each.
    EXPECT_EQ(buffer[0], original.CharAt(10, 5));
    EXPECT_EQ(buffer[1], original.AttrAt(10, 5));
    EXPECT_EQ(buffer[11 * 2], original.CharAt(10, 6));
    // The last cell of the area is number 3 * 11 + 10 = 43, so its attribute is byte 87, the last
    // of the 88.
    EXPECT_EQ(buffer[(3 * 11 + 10) * 2 + 1], original.AttrAt(20, 8));
    // Covers the whole screen, not just the area, so that a restore reaching outside the rectangle
    // would replace a star.
    for (uint8_t row = 1; row <= 25; ++row) video.WriteAt(1, row, 15, 4, std::string(80, '*'));
    video.RestoreArea(10, 5, 20, 8, buffer);
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const bool inside = row >= 5 && row <= 8 && col >= 10 && col <= 20;
            SCOPED_TRACE(testing::Message() << col << "," << row);
            EXPECT_EQ(screen.Cells().CharAt(col, row), inside ? original.CharAt(col, row) : '*');
        }
    }
}

TEST_F(ScreenOutput, NestedSavesRestoreInReverseOrder) {
    FillPattern();
    const ScreenCells original = screen.Cells();
    std::vector<uint8_t> outer(DirectVideo::AreaBytes(1, 24, 80, 24)), inner(DirectVideo::AreaBytes(2, 24, 40, 24));
    video.SaveArea(1, 24, 80, 24, outer);
    video.WriteAt(1, 24, 11, 1, std::string(80, 'm'));
    // The inner save holds the row of m, not the pattern. Restoring it removes the prompt and
    // brings the m back, and the outer buffer then brings back the pattern. In the other order the
    // m would end up on top of the pattern.
    video.SaveArea(2, 24, 40, 24, inner);
    video.WriteAt(2, 24, 14, 1, "prompt");
    video.RestoreArea(2, 24, 40, 24, inner);
    EXPECT_EQ(screen.Cells().RowText(24), std::string(80, 'm'));
    video.RestoreArea(1, 24, 80, 24, outer);
    EXPECT_EQ(screen.Cells().bytes, original.bytes);
}

TEST_F(ScreenOutput, RowsInTheWrongOrderCopyNothing) {
    FillPattern();
    const ScreenCells original = screen.Cells();
    EXPECT_EQ(DirectVideo::AreaBytes(1, 9, 80, 8), 0u);
    // The filler serves both directions: a save that copied anything would change it, and a
    // restore that copied anything would put 0xAA on the screen.
    std::vector<uint8_t> buffer(16, 0xAA);
    video.SaveArea(1, 9, 80, 8, buffer);
    EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0xAA));
    video.RestoreArea(1, 9, 80, 8, buffer);
    EXPECT_EQ(screen.Cells().bytes, original.bytes);
}

TEST_F(ScreenOutput, OneColumnAreaCopiesOneCellPerRow) {
    FillPattern();
    const ScreenCells original = screen.Cells();
    std::vector<uint8_t> buffer(DirectVideo::AreaBytes(7, 2, 7, 6));
    // Equal left and right columns make a width of 1, not 0: five rows of one cell.
    ASSERT_EQ(buffer.size(), 5u * 2);
    video.SaveArea(7, 2, 7, 6, buffer);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(buffer[static_cast<size_t>(i) * 2], original.CharAt(7, 2 + i));
        EXPECT_EQ(buffer[static_cast<size_t>(i) * 2 + 1], original.AttrAt(7, 2 + i));
    }
    // Overwrites the first and the last row of the area, the two that a wrong row count would
    // miss.
    video.WriteAt(7, 2, 0, 0, "Z");
    video.WriteAt(7, 6, 0, 0, "Z");
    video.RestoreArea(7, 2, 7, 6, buffer);
    EXPECT_EQ(screen.Cells().bytes, original.bytes);
}

// Rectangles the callers never make (x2 < x1, off the screen) and buffers
// too small: nothing is read or written outside the screen or the buffer
// (the sanitizer build checks the bounds).
TEST_F(ScreenOutput, OddRectanglesStayInsideScreenAndBuffer) {
    FillPattern();
    const ScreenCells original = screen.Cells();
    struct Rect {
        uint8_t x1, y1, x2, y2;
    };
    // In turn: right edge left of the left edge, a start before the screen, an area past the right
    // and bottom edges, one running from the last row to the largest values, and a single column
    // beyond column 80.
    for (Rect r : {Rect{10, 1, 5, 3}, Rect{0, 0, 80, 1}, Rect{70, 24, 90, 30}, Rect{1, 25, 255, 255}, Rect{255, 1, 255, 1}}) {
        SCOPED_TRACE(testing::Message() << int(r.x1) << "," << int(r.y1) << "-" << int(r.x2) << "," << int(r.y2));
        // Sized by the same function that callers use, so AreaBytes must agree with what SaveArea
        // and RestoreArea copy for these areas too.
        std::vector<uint8_t> buffer(DirectVideo::AreaBytes(r.x1, r.y1, r.x2, r.y2));
        video.SaveArea(r.x1, r.y1, r.x2, r.y2, buffer);
        video.RestoreArea(r.x1, r.y1, r.x2, r.y2, buffer);
        EXPECT_EQ(screen.Cells().bytes, original.bytes) << "a save and restore of the same cells changes nothing";
        std::vector<uint8_t> small(3, 0x55);
        // The span is one byte long, less than a cell. The byte behind it keeps its 0x55 if the
        // save respects the length of the span and not that of the vector.
        video.SaveArea(r.x1, r.y1, r.x2, r.y2, std::span<uint8_t>(small).first(1));
        EXPECT_EQ(small[1], 0x55);
    }
    // Room for two cells where the area has 2000. The save fills them with the first two and
    // stops.
    std::vector<uint8_t> tiny(4);
    video.SaveArea(1, 1, 80, 25, tiny);
    EXPECT_EQ(tiny[0], original.CharAt(1, 1));
    EXPECT_EQ(tiny[2], original.CharAt(2, 1));
    // A short buffer limits the restore in the same way: columns 1 and 2 change, column 3 keeps
    // its character.
    video.RestoreArea(1, 1, 80, 25, std::vector<uint8_t>{'a', 1, 'b', 2});
    EXPECT_EQ(screen.Cells().CharAt(2, 1), 'b');
    EXPECT_EQ(screen.Cells().CharAt(3, 1), original.CharAt(3, 1));
}

TEST_F(ScreenOutput, PromptKeyShowsTheMessageWaitsAndPutsTheRowBack) {
    FillPattern();
    const ScreenCells original = screen.Cells();
    // Queued before the prompt, which waits for a key and finds this one.
    terminal.Key('y');
    uint8_t key = 0;
    std::string text(100, 'P');
    // The markers stand on the first and the 80th character. Seeing both on row 24 means the
    // message was cut behind column 80 and not shifted.
    text[0] = '<';
    text[79] = '>';
    video.PromptKey(1, 24, 11, 1, text, key);
    EXPECT_EQ(key, 'y');
    EXPECT_FALSE(screen.Keyboard().ExtendedKey());
    // What the terminal showed while the prompt waited:
    EXPECT_EQ(terminal.RowText(24), text.substr(0, 80));
    // The terminal still holds the picture from the wait, because putting the row back changes the
    // cells without showing them. Colours 11 on 1 give 0x1B.
    EXPECT_EQ(terminal.AttrAt(1, 24), 0x1B);
    // The 20 characters that were cut did not run on into the next row.
    EXPECT_EQ(terminal.RowText(25), original.RowText(25));
    EXPECT_EQ(screen.Cells().bytes, original.bytes);
}

TEST_F(ScreenOutput, PromptKeyWithAnEmptyTextJustWaits) {
    FillPattern();
    const ScreenCells original = screen.Cells();
    terminal.ExtendedKey(68);
    uint8_t key = 0;
    video.PromptKey(1, 24, 11, 1, "", key);
    // Extended key 68 arrives as KeyF10, whose value 196 is 68 + 128. A typed character can have
    // that code as well, so the ExtendedKey flag is needed to tell them apart.
    EXPECT_EQ(key, KeyF10);
    EXPECT_TRUE(screen.Keyboard().ExtendedKey());
    EXPECT_EQ(screen.Cells().bytes, original.bytes);
}

TEST_F(ScreenOutput, ScreenReachesTheTerminalOnlyWhenTheProgramWaits) {
    video.WriteAt(1, 1, 15, 1, "hello");
    EXPECT_EQ(terminal.ShowCount(), 0);
    EXPECT_EQ(terminal.CharAt(1, 1), ' ');
    // Queued first so that GetKey returns. The wait inside it is what brings the cells to the
    // terminal.
    terminal.Key(13);
    screen.Keyboard().GetKey();
    EXPECT_EQ(terminal.ShowCount(), 1);
    EXPECT_EQ(terminal.RowText(1).substr(0, 5), "hello");
    video.WriteAt(1, 1, 15, 1, "world");
    // A delay shows the screen too, so text written before a pause can be read during it.
    screen.Services().Delay(150);
    EXPECT_EQ(terminal.RowText(1).substr(0, 5), "world");
    EXPECT_EQ(terminal.Effects().back(), test::Effect::PauseOf(150));
}

TEST(ScreenVideo, ColourAndMonochromeTerminals) {
    HeadlessTerminal colour;
    // Built without Start, unlike the fixture, to see the state before the two init calls.
    Screen a(colour);
    EXPECT_EQ(a.Video().ScreenRows(), 0) << "state is zero until start-up";
    a.Video().InitVideo();
    a.Video().InitScreen();
    EXPECT_TRUE(a.Video().ColourScreen());
    EXPECT_EQ(a.Video().ScreenRows(), 25);

    HeadlessTerminal mono(HeadlessTerminal::Options{.colour = false, .mouse = false});
    Screen b(mono);
    b.Video().InitVideo();
    b.Video().InitScreen();
    EXPECT_FALSE(b.Video().ColourScreen());
    EXPECT_EQ(b.Video().ScreenRows(), 25);
}

TEST(ScreenCursor, ShapesOnColourAndMonochrome) {
    for (bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "monochrome");
        HeadlessTerminal terminal(HeadlessTerminal::Options{.colour = colour, .mouse = false});
        Screen screen(terminal);
        DirectVideo& video = screen.Video();
        // Enough for the cursor to know the kind of terminal, without InitScreen. The shapes count
        // lines within a cell: 0-7 on colour, 0-13 on monochrome. A block takes them all and an
        // underline the last two.
        video.InitVideo();
        video.BlockCursor();
        EXPECT_EQ(screen.Cells().cursorTop, 0);
        EXPECT_EQ(screen.Cells().cursorBottom, colour ? 7 : 13);
        EXPECT_EQ(screen.Cells().Cursor(), CursorShape::Block);
        video.UnderlineCursor();
        EXPECT_EQ(screen.Cells().cursorTop, colour ? 6 : 12);
        EXPECT_EQ(screen.Cells().cursorBottom, colour ? 7 : 13);
        EXPECT_EQ(screen.Cells().Cursor(), CursorShape::Underline);
        // The shape is kept with the cells, and the terminal learns of it at a flush.
        screen.Services().Flush();
        EXPECT_EQ(terminal.Cursor(), CursorShape::Underline);
        video.SetCursorShape(0, 0);
        EXPECT_EQ(screen.Cells().Cursor(), CursorShape::Hidden) << "(0, 0) hides rather than a one-line cursor";
        screen.Services().Flush();
        EXPECT_EQ(terminal.Cursor(), CursorShape::Hidden);
    }
}

TEST(ScreenCursor, PlaceCursorCountsFromTheWindowAndStaysInIt) {
    HeadlessTerminal terminal;
    Screen screen(terminal);
    DirectVideo& video = screen.Video();
    video.PlaceCursor(19, 3);
    EXPECT_EQ(screen.Cells().cursorColumn, 19);
    EXPECT_EQ(screen.Cells().cursorRow, 3);
    // Each of the three lies one step outside the screen. The position is ignored as a whole, not
    // moved to the nearest edge: (81, 3) does not end up in column 80.
    video.PlaceCursor(81, 3);
    video.PlaceCursor(1, 26);
    video.PlaceCursor(0, 1);
    EXPECT_EQ(screen.Cells().cursorColumn, 19);
    EXPECT_EQ(screen.Cells().cursorRow, 3);
    video.PlaceCursor(80, 25);
    EXPECT_EQ(screen.Cells().cursorColumn, 80);
    EXPECT_EQ(screen.Cells().cursorRow, 25);
    // The window covers screen rows 2-24, which are its own rows 1-23. Row 1 therefore lands on
    // screen row 2, and row 24 would be 24 + 1 = 25.
    screen.Console().SetWindow(1, 2, 80, 24);
    video.PlaceCursor(5, 1);
    EXPECT_EQ(screen.Cells().cursorRow, 2);
    video.PlaceCursor(5, 24);
    EXPECT_EQ(screen.Cells().cursorRow, 2) << "row 24 of the window is row 25, outside it";
    screen.Services().Flush();
    EXPECT_EQ(terminal.CursorColumn(), 5);
    EXPECT_EQ(terminal.CursorRow(), 2);
}

}  // namespace
}  // namespace vd
