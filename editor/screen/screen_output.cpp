#include <algorithm>
#include <array>

#include "editor/screen/screen.h"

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

Screen::Screen(terminal::Terminal& terminal) : services_(terminal) {
    services_.SetScreenSource([this] { return cells_.View(); });
}

void Screen::InitVideo() {
    if (services_.VideoMode() == 7) {
        videoSegment_ = 0xB000;
        snowCheck_ = false;
        colourScreen_ = false;
    } else {
        videoSegment_ = 0xB800;
        colourScreen_ = true;
        snowCheck_ = !services_.IsEgaOrVga();
    }
}

void Screen::InitScreen() { screenRows_ = windowBottom_; }

void Screen::ScreenWrite(uint8_t col, uint8_t row, uint8_t attr, std::string_view text) {
    text = text.substr(0, std::min<size_t>(text.size(), kScreenColumns));
    // Text that reaches the 80th column runs on into the next row.
    int cell = CellGrid::Index(col, row);
    for (char c : text) {
        if (CellGrid::OnScreen(cell)) cells_.Put(cell, Cell{static_cast<uint8_t>(c), attr});
        ++cell;
    }
}

void Screen::WriteAt(uint8_t col, uint8_t row, uint8_t fg, uint8_t bg, std::string_view text) {
    ScreenWrite(col, row, MakeAttr(fg, bg), text);
}

size_t Screen::AreaBytes(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    if (y1 > y2) return 0;
    const auto w = static_cast<uint8_t>(x2 - x1 + 1);
    return size_t{w} * (size_t{y2} - y1 + 1) * 2;
}

void Screen::SaveArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<uint8_t> buffer) const {
    CopyArea<AreaCopy::ScreenToBuffer>(cells_, x1, y1, x2, y2, buffer);
}

void Screen::RestoreArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<const uint8_t> buffer) {
    CopyArea<AreaCopy::BufferToScreen>(cells_, x1, y1, x2, y2, buffer);
}

void Screen::PromptKey(uint8_t col, uint8_t row, uint8_t fg, uint8_t bg, std::string_view text, uint8_t& key) {
    text = text.substr(0, std::min<size_t>(text.size(), kScreenColumns));
    const auto n = static_cast<uint8_t>(text.size());
    const auto x2 = static_cast<uint8_t>(col + n - 1);
    std::array<uint8_t, kScreenColumns * 2> saved{};
    SaveArea(col, row, x2, row, saved);
    WriteAt(col, row, fg, bg, text);
    key = GetKey();
    RestoreArea(col, row, x2, row, saved);
}

void Screen::PlaceCursor(uint8_t col, uint8_t row) { MoveCursor(col, row); }

void Screen::SetCursorShape(uint8_t top, uint8_t bottom) {
    cells_.cursorTop = top;
    cells_.cursorBottom = bottom;
}

void Screen::BlockCursor() {
    if (colourScreen_)
        SetCursorShape(0, 7);
    else
        SetCursorShape(0, 13);
}

void Screen::UnderlineCursor() {
    if (colourScreen_)
        SetCursorShape(6, 7);
    else
        SetCursorShape(12, 13);
}

void Screen::Sound(uint16_t hertz) { services_.Sound(hertz); }

void Screen::NoSound() { services_.NoSound(); }

void Screen::Delay(unsigned milliseconds) { services_.Delay(milliseconds); }

void Screen::Flush() { services_.Flush(); }

}  // namespace vd
