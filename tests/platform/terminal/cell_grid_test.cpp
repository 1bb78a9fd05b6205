#include "platform/terminal/cell_grid.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vd::terminal {
namespace {

// Each place, written on a fresh grid: the two bytes video memory would
// change, and nothing else; or, off the screen, an error and no change.
TEST(CellGrid, PlacesAsInVideoMemory) {
    struct Case {
        int column, row;
        int index;  // -1 and below, or 2000 and above: off the screen
    };
    const Case cases[] = {
        {1, 1, 0},      {80, 1, 79},     {1, 2, 80},    {40, 13, 999},  {80, 25, 1999},
        {81, 1, 80},    // past the last column: on into the next row
        {0, 2, 79},     // before the first column: the previous row's last cell
        {81, 25, 2000}, {1, 26, 2000},   {0, 1, -1},    {1, 0, -80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", row " << c.row);
        EXPECT_EQ(CellGrid::Index(c.column, c.row), c.index);
        const bool onScreen = c.index >= 0 && c.index < 2000;
        EXPECT_EQ(CellGrid::OnScreen(c.index), onScreen);

        CellGrid grid;
        const CellGrid fresh = grid;
        if (!onScreen) {
            EXPECT_THROW(grid.Put(c.column, c.row, {'x', 0x1E}), std::out_of_range);
            EXPECT_THROW(grid.At(c.column, c.row), std::out_of_range);
            EXPECT_EQ(grid, fresh);
            continue;
        }
        grid.Put(c.column, c.row, {'x', 0x1E});
        const auto at = static_cast<size_t>(c.index) * 2;
        EXPECT_EQ(grid.bytes[at], 'x');
        EXPECT_EQ(grid.bytes[at + 1], 0x1E);
        EXPECT_EQ(grid.At(c.index), (Cell{'x', 0x1E}));
        EXPECT_EQ(grid.CharAt(c.column, c.row), 'x');
        EXPECT_EQ(grid.AttrAt(c.column, c.row), 0x1E);
        size_t changed = 0;
        for (size_t i = 0; i < kScreenBytes; ++i) changed += grid.bytes[i] != fresh.bytes[i];
        EXPECT_EQ(changed, 2u);
    }
}

TEST(CellGrid, FreshIsBlankLightGreyOnBlackAndRowsReadBackWhole) {
    CellGrid grid;
    for (int index = 0; index < kCells; ++index) ASSERT_EQ(grid.At(index), (Cell{' ', 0x07})) << "cell " << index;

    grid.Put(1, 3, {'<', 0x70});
    grid.Put(80, 3, {'>', 0x70});
    grid.Put(1, 4, {'v', 0x70});
    EXPECT_EQ(grid.RowText(3), "<" + std::string(78, ' ') + ">");
    EXPECT_EQ(grid.RowText(4), "v" + std::string(79, ' '));
    EXPECT_EQ(grid.RowText(25), std::string(80, ' '));
    EXPECT_THROW(grid.RowText(0), std::out_of_range);
    EXPECT_THROW(grid.RowText(26), std::out_of_range);
}

}  // namespace
}  // namespace vd::terminal
