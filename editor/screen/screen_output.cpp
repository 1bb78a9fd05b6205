/*
 * Writes text and attributes straight into the cell array, copies rectangles of cells out and
 * back, and sets the cursor's shape. Cells are addressed by one linear index, so a write past
 * column 80 runs on into the next row, and indexes outside the screen are skipped. The services
 * read the cells through the view set in the constructor. InitVideo must run before BlockCursor
 * and UnderlineCursor, since both depend on colourScreen_.
 */
#include <algorithm>
#include <array>

#include "editor/screen/screen.h"

namespace vd {

namespace {

constexpr int kCells = kScreenColumns * kScreenRows;

// The linear cell index of (col, row); columns past 80 run into the next
// row, as in screen memory. May lie outside 0..1999 for col or row 0.
int CellIndex(int col, int row) { return (row - 1) * kScreenColumns + (col - 1); }

bool OnScreen(int cell) { return cell >= 0 && cell < kCells; }

}  // namespace

Screen::Screen(terminal::Terminal& terminal) : services_(terminal) {
    // The lambda holds this, so the Screen must stay at one address while the services can ask for
    // a view.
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
    int cell = CellIndex(col, row);
    for (char c : text) {
        // With col 79, "ABCD" puts C and D in columns 1 and 2 of the next row; on row 25 they are
        // dropped.
        if (OnScreen(cell)) {
            cells_.bytes[static_cast<size_t>(cell) * 2] = static_cast<uint8_t>(c);
            cells_.bytes[static_cast<size_t>(cell) * 2 + 1] = attr;
        }
        ++cell;
    }
}

void Screen::WriteAt(uint8_t col, uint8_t row, uint8_t fg, uint8_t bg, std::string_view text) {
    ScreenWrite(col, row, MakeAttr(fg, bg), text);
}

size_t Screen::AreaBytes(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    if (y1 > y2) return 0;
    // The cast wraps at 256, so a right edge left of x1 gives a wide area, not an empty one: x1 =
    // 10, x2 = 5 gives 252.
    const auto w = static_cast<uint8_t>(x2 - x1 + 1);
    return size_t{w} * (size_t{y2} - y1 + 1) * 2;
}

void Screen::SaveArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<uint8_t> buffer) const {
    if (y1 > y2) return;
    const auto w = static_cast<uint8_t>(x2 - x1 + 1);
    for (int r = y1; r <= y2; ++r) {
        for (int i = 0; i < w; ++i) {
            const int cell = CellIndex(x1, r) + i;
            // Offsets count skipped cells too, so RestoreArea with the same corners finds each
            // cell at its place.
            const size_t at = (static_cast<size_t>(r - y1) * w + static_cast<size_t>(i)) * 2;
            if (!OnScreen(cell) || at + 1 >= buffer.size()) continue;
            buffer[at] = cells_.bytes[static_cast<size_t>(cell) * 2];
            buffer[at + 1] = cells_.bytes[static_cast<size_t>(cell) * 2 + 1];
        }
    }
}

void Screen::RestoreArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<const uint8_t> buffer) {
    if (y1 > y2) return;
    const auto w = static_cast<uint8_t>(x2 - x1 + 1);
    for (int r = y1; r <= y2; ++r) {
        for (int i = 0; i < w; ++i) {
            const int cell = CellIndex(x1, r) + i;
            const size_t at = (static_cast<size_t>(r - y1) * w + static_cast<size_t>(i)) * 2;
            if (!OnScreen(cell) || at + 1 >= buffer.size()) continue;
            cells_.bytes[static_cast<size_t>(cell) * 2] = buffer[at];
            cells_.bytes[static_cast<size_t>(cell) * 2 + 1] = buffer[at + 1];
        }
    }
}

void Screen::PromptKey(uint8_t col, uint8_t row, uint8_t fg, uint8_t bg, std::string_view text, uint8_t& key) {
    text = text.substr(0, std::min<size_t>(text.size(), kScreenColumns));
    const auto n = static_cast<uint8_t>(text.size());
    // Empty text gives col - 1, hence a width of 0 and nothing saved. A wrap past 255 cancels out
    // in SaveArea: col 250 with 10 characters gives x2 = 3 and a width of 10.
    const auto x2 = static_cast<uint8_t>(col + n - 1);
    std::array<uint8_t, kScreenColumns * 2> saved{};
    // The save must come before WriteAt, or the prompt itself would be put back.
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
