#include <algorithm>
#include <array>

#include "editor/screen/direct_video.h"

namespace vd {

namespace {

using terminal::Cell;
using terminal::CellGrid;

enum class AreaCopy { ScreenToBuffer, BufferToScreen };

// SaveArea and RestoreArea: the area's cells row by row, w = x2 - x1 + 1
// (in 8 bits) to a row, against the buffer's 2-byte cells. Cells past the
// 80th column run on into the next row, as in video memory; a cell off the
// screen or past the buffer's end is left alone.
template <AreaCopy kWay, class Grid, class Byte>
void CopyArea(Grid& grid, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<Byte> buffer) {
    if (y1 > y2) return;
    const auto w = static_cast<uint8_t>(x2 - x1 + 1);
    for (int r = y1; r <= y2; ++r) {
        for (int i = 0; i < w; ++i) {
            const int cell = CellGrid::Index(x1, r) + i;
            const size_t at = (static_cast<size_t>(r - y1) * w + static_cast<size_t>(i)) * 2;
            if (!CellGrid::OnScreen(cell) || at + 1 >= buffer.size()) continue;
            if constexpr (kWay == AreaCopy::ScreenToBuffer) {
                const Cell c = grid.At(cell);
                buffer[at] = c.ch;
                buffer[at + 1] = c.attr;
            } else {
                grid.Put(cell, Cell{buffer[at], buffer[at + 1]});
            }
        }
    }
}

}  // namespace

// A terminal is never a snowy CGA: on colour it passes for an EGA or VGA.
void DirectVideo::InitVideo() { colourScreen_ = services_.VideoMode() != 7; }

void DirectVideo::InitScreen() { screenRows_ = console_.WindowBottom(); }

void DirectVideo::ScreenWrite(uint8_t col, uint8_t row, uint8_t attr, std::string_view text) {
    text = text.substr(0, std::min<size_t>(text.size(), kScreenColumns));
    // Text that reaches the 80th column runs on into the next row.
    int cell = CellGrid::Index(col, row);
    for (char c : text) {
        if (CellGrid::OnScreen(cell)) cells_.Put(cell, Cell{static_cast<uint8_t>(c), attr});
        ++cell;
    }
}

void DirectVideo::WriteAt(uint8_t col, uint8_t row, uint8_t fg, uint8_t bg, std::string_view text) {
    ScreenWrite(col, row, MakeAttr(fg, bg), text);
}

size_t DirectVideo::AreaBytes(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    if (y1 > y2) return 0;
    const auto w = static_cast<uint8_t>(x2 - x1 + 1);
    return size_t{w} * (size_t{y2} - y1 + 1) * 2;
}

void DirectVideo::SaveArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<uint8_t> buffer) const {
    CopyArea<AreaCopy::ScreenToBuffer>(cells_, x1, y1, x2, y2, buffer);
}

void DirectVideo::RestoreArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<const uint8_t> buffer) {
    CopyArea<AreaCopy::BufferToScreen>(cells_, x1, y1, x2, y2, buffer);
}

void DirectVideo::PromptKey(uint8_t col, uint8_t row, uint8_t fg, uint8_t bg, std::string_view text, uint8_t& key) {
    text = text.substr(0, std::min<size_t>(text.size(), kScreenColumns));
    const auto n = static_cast<uint8_t>(text.size());
    const auto x2 = static_cast<uint8_t>(col + n - 1);
    std::array<uint8_t, kScreenColumns * 2> saved{};
    SaveArea(col, row, x2, row, saved);
    WriteAt(col, row, fg, bg, text);
    key = keys_.GetKey();
    RestoreArea(col, row, x2, row, saved);
}

void DirectVideo::PlaceCursor(uint8_t col, uint8_t row) { console_.MoveCursor(col, row); }

void DirectVideo::SetCursorShape(uint8_t top, uint8_t bottom) {
    cells_.cursorTop = top;
    cells_.cursorBottom = bottom;
}

void DirectVideo::BlockCursor() {
    if (colourScreen_)
        SetCursorShape(0, 7);
    else
        SetCursorShape(0, 13);
}

void DirectVideo::UnderlineCursor() {
    if (colourScreen_)
        SetCursorShape(6, 7);
    else
        SetCursorShape(12, 13);
}

}  // namespace vd
