/*
 * Checks how the text console writes, wraps, scrolls and clears inside its window. Console and
 * direct video work on the same cells, so a test can plant text at screen positions with WriteAt,
 * act through the console and read the result from Cells(). Window, colours and cursor carry over
 * from call to call, which makes the order of the lines in a test matter. The console counts its
 * cursor from the corner of the window, while Cells() counts from the corner of the screen.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/screen/screen.h"
#include "tests/support/headless_terminal.h"

namespace vd {
namespace {

using test::HeadlessTerminal;

std::string Blank(size_t n) { return std::string(n, ' '); }

class Console : public ::testing::Test {
protected:
    // The order of the members matters: screen is built on terminal, and the two references are
    // taken from screen.
    HeadlessTerminal terminal;
    Screen screen{terminal};
    TextConsole& console = screen.Console();
    DirectVideo& video = screen.Video();
};

TEST_F(Console, ClearScreenFillsTheWindowInTheTextColours) {
    console.SetTextColour(7);
    console.SetTextBackground(0);
    video.WriteAt(1, 1, 15, 4, std::string(80, 'x'));
    console.ClearScreen();
    EXPECT_EQ(screen.Cells().RowText(1), Blank(80));
    EXPECT_EQ(screen.Cells().AttrAt(1, 1), 0x07);

    console.SetWindow(1, 2, 80, 24);
    console.SetTextBackground(1);
    console.SetTextColour(1);
    console.ClearScreen();
    EXPECT_EQ(screen.Cells().AttrAt(1, 1), 0x07);
    // Background 1 and text colour 1 give 1 * 16 + 1 = 0x11. Rows 1 and 25 lie outside the window
    // and keep 0x07.
    EXPECT_EQ(screen.Cells().AttrAt(1, 2), 0x11);
    EXPECT_EQ(screen.Cells().AttrAt(80, 24), 0x11);
    EXPECT_EQ(screen.Cells().AttrAt(80, 25), 0x07);
    EXPECT_EQ(console.CursorColumn(), 1);
    EXPECT_EQ(console.CursorRow(), 1);
    EXPECT_EQ(screen.Cells().cursorRow, 2);
}

TEST_F(Console, LinesScrollTheWindowAtItsBottom) {
    console.SetTextColour(15);
    console.SetTextBackground(0);
    video.WriteAt(1, 1, 0, 7, "title");
    video.WriteAt(1, 5, 0, 7, "status");
    // The window has three rows. The line end after "three" scrolls "one" away and leaves the
    // bottom row free for "four", while the title above and the status below stay.
    console.SetWindow(1, 2, 80, 4);
    console.ClearScreen();
    console.WriteLine("one");
    console.WriteLine("two");
    console.WriteLine("three");
    console.WriteText("four");
    EXPECT_EQ(screen.Cells().RowText(1).substr(0, 5), "title");
    EXPECT_EQ(screen.Cells().RowText(2).substr(0, 6), "two   ");
    EXPECT_EQ(screen.Cells().RowText(3).substr(0, 6), "three ");
    EXPECT_EQ(screen.Cells().RowText(4).substr(0, 6), "four  ");
    EXPECT_EQ(screen.Cells().RowText(5).substr(0, 6), "status");
    EXPECT_EQ(console.CursorColumn(), 5);
    EXPECT_EQ(console.CursorRow(), 3);
}

TEST_F(Console, TextWrapsAtTheRightEdge) {
    console.MoveCursor(78, 1);
    console.WriteText("abcde");
    EXPECT_EQ(screen.Cells().RowText(1).substr(77), "abc");
    EXPECT_EQ(screen.Cells().RowText(2).substr(0, 3), "de ");
    // The return goes to the start of row 2, where the text wrapped to. X replaces d, the
    // backspace steps back without erasing, and Y replaces X.
    console.WriteText("\rX\bY");
    EXPECT_EQ(screen.Cells().RowText(2).substr(0, 3), "Ye ");
}

TEST_F(Console, WritingOnTheLastCellScrollsTheWholeScreen) {
    video.WriteAt(1, 1, 7, 0, "top");
    video.WriteAt(1, 2, 7, 0, "second");
    console.MoveCursor(80, 25);
    // Filling the last cell moves the cursor on at once, past row 25. The screen scrolls, which
    // takes the "!" up to row 24.
    console.WriteText("!");
    EXPECT_EQ(screen.Cells().RowText(1).substr(0, 6), "second");
    EXPECT_EQ(screen.Cells().RowText(24).substr(79), "!");
    EXPECT_EQ(screen.Cells().RowText(25), Blank(80));
}

TEST_F(Console, InsertLineMovesTheRowsBelowDownWithoutScrolling) {
    const std::string bar = " MOVE WITH [UP] AND [DOWN], SAVE & EXIT WITH [F10], ABORT WITH [ESCAPE]         ";
    // Exactly 80 characters, so that the bar fills row 24 and the cursor wraps.
    ASSERT_EQ(bar.size(), 80u);
    console.SetTextColour(0);
    console.SetTextBackground(7);
    video.WriteAt(1, 1, 0, 7, "TITLE");
    console.MoveCursor(1, 24);
    console.WriteText(bar);  // wraps to row 25 column 1 without scrolling
    EXPECT_EQ(screen.Cells().RowText(1).substr(0, 5), "TITLE");
    console.MoveCursor(1, 24);
    console.InsertLine();
    EXPECT_EQ(screen.Cells().RowText(1).substr(0, 5), "TITLE");
    EXPECT_EQ(screen.Cells().RowText(24), Blank(80));
    EXPECT_EQ(screen.Cells().AttrAt(1, 24), 0x70);
    EXPECT_EQ(screen.Cells().RowText(25), bar);
}

TEST_F(Console, ClearToEndOfRowAndPosition) {
    video.WriteAt(1, 3, 7, 0, "Reading userbase ( 45%)");
    console.MoveCursor(10, 3);
    console.ClearToEndOfRow();
    // Column 10 is cleared too: nine characters stay and 71 blanks follow.
    EXPECT_EQ(screen.Cells().RowText(3), "Reading u" + Blank(71));
    EXPECT_EQ(console.CursorColumn(), 10);
    EXPECT_EQ(console.CursorRow(), 3);
}

TEST_F(Console, WindowOffTheScreenIsIgnored) {
    console.SetWindow(1, 2, 80, 24);
    // Refused in turn for column 0, column 81 and a bottom row above the top row. ClearScreen then
    // homes the cursor to screen row 2, so the first window still holds.
    console.SetWindow(0, 1, 80, 25);
    console.SetWindow(1, 1, 81, 25);
    console.SetWindow(1, 10, 80, 9);
    console.ClearScreen();
    EXPECT_EQ(screen.Cells().cursorRow, 2);
}

TEST_F(Console, BellSoundsAndGoesQuiet) {
    console.WriteText("\a");
    // Has to stop the test on failure, since back() needs at least one effect.
    ASSERT_EQ(terminal.SoundCount(), 1);
    EXPECT_EQ(terminal.Effects().back(), test::Effect::Silence());
    EXPECT_EQ(screen.Cells().CharAt(1, 1), ' ');
}

TEST_F(Console, ClosingLinesAsText) {
    console.ClearScreen();
    console.WriteLine("\xFE Escape pressed - Aborting.");
    console.WriteLine("\xFE VDCONFIG finished.");
    EXPECT_EQ(ConsoleTextAboveCursor(screen.Cells()), "■ Escape pressed - Aborting.\n■ VDCONFIG finished.\n");
    console.WriteText("no line end");
    // Text in the cursor's own row counts as well and gets a line end. The empty cursor row above
    // added nothing.
    EXPECT_EQ(ConsoleTextAboveCursor(screen.Cells()), "■ Escape pressed - Aborting.\n■ VDCONFIG finished.\nno line end\n");
}

}  // namespace
}  // namespace vd
