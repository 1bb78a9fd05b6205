#include <gtest/gtest.h>

#include <string>

#include "tests/support/headless_terminal.h"
#include "editor/screen/screen.h"

namespace vd {
namespace {

using test::HeadlessTerminal;

std::string Blank(size_t n) { return std::string(n, ' '); }

class Console : public ::testing::Test {
protected:
    HeadlessTerminal terminal;
    Screen screen{terminal};
};

TEST_F(Console, ClearScreenFillsTheWindowInTheTextColours) {
    screen.SetTextColour(7);
    screen.SetTextBackground(0);
    screen.WriteAt(1, 1, 15, 4, std::string(80, 'x'));
    screen.ClearScreen();
    EXPECT_EQ(screen.Cells().RowText(1), Blank(80));
    EXPECT_EQ(screen.Cells().AttrAt(1, 1), 0x07);

    screen.SetWindow(1, 2, 80, 24);
    screen.SetTextBackground(1);
    screen.SetTextColour(1);
    screen.ClearScreen();
    EXPECT_EQ(screen.Cells().AttrAt(1, 1), 0x07);
    EXPECT_EQ(screen.Cells().AttrAt(1, 2), 0x11);
    EXPECT_EQ(screen.Cells().AttrAt(80, 24), 0x11);
    EXPECT_EQ(screen.Cells().AttrAt(80, 25), 0x07);
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.CursorRow(), 1);
    EXPECT_EQ(screen.Cells().cursorRow, 2);
}

TEST_F(Console, LinesScrollTheWindowAtItsBottom) {
    screen.SetTextColour(15);
    screen.SetTextBackground(0);
    screen.WriteAt(1, 1, 0, 7, "title");
    screen.WriteAt(1, 5, 0, 7, "status");
    screen.SetWindow(1, 2, 80, 4);
    screen.ClearScreen();
    screen.WriteLine("one");
    screen.WriteLine("two");
    screen.WriteLine("three");
    screen.WriteText("four");
    EXPECT_EQ(screen.Cells().RowText(1).substr(0, 5), "title");
    EXPECT_EQ(screen.Cells().RowText(2).substr(0, 6), "two   ");
    EXPECT_EQ(screen.Cells().RowText(3).substr(0, 6), "three ");
    EXPECT_EQ(screen.Cells().RowText(4).substr(0, 6), "four  ");
    EXPECT_EQ(screen.Cells().RowText(5).substr(0, 6), "status");
    EXPECT_EQ(screen.CursorColumn(), 5);
    EXPECT_EQ(screen.CursorRow(), 3);
}

TEST_F(Console, TextWrapsAtTheRightEdge) {
    screen.MoveCursor(78, 1);
    screen.WriteText("abcde");
    EXPECT_EQ(screen.Cells().RowText(1).substr(77), "abc");
    EXPECT_EQ(screen.Cells().RowText(2).substr(0, 3), "de ");
    screen.WriteText("\rX\bY");
    EXPECT_EQ(screen.Cells().RowText(2).substr(0, 3), "Ye ");
}

TEST_F(Console, WritingOnTheLastCellScrollsTheWholeScreen) {
    screen.WriteAt(1, 1, 7, 0, "top");
    screen.WriteAt(1, 2, 7, 0, "second");
    screen.MoveCursor(80, 25);
    screen.WriteText("!");
    EXPECT_EQ(screen.Cells().RowText(1).substr(0, 6), "second");
    EXPECT_EQ(screen.Cells().RowText(24).substr(79), "!");
    EXPECT_EQ(screen.Cells().RowText(25), Blank(80));
}

TEST_F(Console, InsertLineMovesTheRowsBelowDownWithoutScrolling) {
    const std::string bar = " MOVE WITH [UP] AND [DOWN], SAVE & EXIT WITH [F10], ABORT WITH [ESCAPE]         ";
    ASSERT_EQ(bar.size(), 80u);
    screen.SetTextColour(0);
    screen.SetTextBackground(7);
    screen.WriteAt(1, 1, 0, 7, "TITLE");
    screen.MoveCursor(1, 24);
    screen.WriteText(bar);  // wraps to row 25 column 1 without scrolling
    EXPECT_EQ(screen.Cells().RowText(1).substr(0, 5), "TITLE");
    screen.MoveCursor(1, 24);
    screen.InsertLine();
    EXPECT_EQ(screen.Cells().RowText(1).substr(0, 5), "TITLE");
    EXPECT_EQ(screen.Cells().RowText(24), Blank(80));
    EXPECT_EQ(screen.Cells().AttrAt(1, 24), 0x70);
    EXPECT_EQ(screen.Cells().RowText(25), bar);
}

TEST_F(Console, ClearToEndOfRowAndPosition) {
    screen.WriteAt(1, 3, 7, 0, "Reading userbase ( 45%)");
    screen.MoveCursor(10, 3);
    screen.ClearToEndOfRow();
    EXPECT_EQ(screen.Cells().RowText(3), "Reading u" + Blank(71));
    EXPECT_EQ(screen.CursorColumn(), 10);
    EXPECT_EQ(screen.CursorRow(), 3);
}

TEST_F(Console, WindowOffTheScreenIsIgnored) {
    screen.SetWindow(1, 2, 80, 24);
    screen.SetWindow(0, 1, 80, 25);
    screen.SetWindow(1, 1, 81, 25);
    screen.SetWindow(1, 10, 80, 9);
    screen.ClearScreen();
    EXPECT_EQ(screen.Cells().cursorRow, 2);
}

TEST_F(Console, BellSoundsAndGoesQuiet) {
    screen.WriteText("\a");
    ASSERT_EQ(terminal.SoundCount(), 1);
    EXPECT_EQ(terminal.Effects().back(), test::Effect::Silence());
    EXPECT_EQ(screen.Cells().CharAt(1, 1), ' ');
}

TEST_F(Console, ClosingLinesAsText) {
    screen.ClearScreen();
    screen.WriteLine("\xFE Escape pressed - Aborting.");
    screen.WriteLine("\xFE VDCONFIG finished.");
    EXPECT_EQ(ConsoleTextAboveCursor(screen.Cells()), "■ Escape pressed - Aborting.\n■ VDCONFIG finished.\n");
    screen.WriteText("no line end");
    EXPECT_EQ(ConsoleTextAboveCursor(screen.Cells()), "■ Escape pressed - Aborting.\n■ VDCONFIG finished.\nno line end\n");
}

}  // namespace
}  // namespace vd
