#pragma once

// Direct video: the form's writes straight into the screen's cells, the
// video state set at start-up, saved and restored areas, a one-line prompt
// that waits for a key, and the cursor's place and shape. Columns and rows
// count from 1; writes that would leave the screen or a save buffer are cut
// where they would leave it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "editor/screen/console.h"
#include "editor/screen/key_reader.h"
#include "editor/screen/screen_cells.h"
#include "platform/terminal/pc_services.h"

namespace vd {

class DirectVideo {
public:
    // The cursor is the console's (PlaceCursor counts from its window), and
    // a prompt waits through the key reader.
    DirectVideo(ScreenCells& cells, terminal::PcServices& services, TextConsole& console, KeyReader& keys)
        : cells_(cells), services_(services), console_(console), keys_(keys) {}
    DirectVideo(const DirectVideo&) = delete;
    DirectVideo& operator=(const DirectVideo&) = delete;

    // Video state, set once at start-up.
    void InitVideo();
    void InitScreen();  // the console window's bottom row, the whole screen at start
    bool ColourScreen() const { return colourScreen_; }
    uint8_t ScreenRows() const { return screenRows_; }

    static uint8_t MakeAttr(uint8_t fg, uint8_t bg) { return static_cast<uint8_t>(bg * 16 + fg); }
    void ScreenWrite(uint8_t col, uint8_t row, uint8_t attr, std::string_view text);
    void WriteAt(uint8_t col, uint8_t row, uint8_t fg, uint8_t bg, std::string_view text);
    // The buffer holds w x (y2 - y1 + 1) cells of 2 bytes, w = x2 - x1 + 1
    // in 8 bits; AreaBytes gives that size.
    static size_t AreaBytes(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
    void SaveArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<uint8_t> buffer) const;
    void RestoreArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::span<const uint8_t> buffer);
    void PromptKey(uint8_t col, uint8_t row, uint8_t fg, uint8_t bg, std::string_view text, uint8_t& key);
    void PlaceCursor(uint8_t col, uint8_t row);
    void SetCursorShape(uint8_t top, uint8_t bottom);
    void BlockCursor();
    void UnderlineCursor();

private:
    ScreenCells& cells_;
    terminal::PcServices& services_;
    TextConsole& console_;
    KeyReader& keys_;
    bool colourScreen_ = false;
    uint8_t screenRows_ = 0;
};

}  // namespace vd
