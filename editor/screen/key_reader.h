#pragma once

// The key reader: the keyboard and an optional mouse merged into one
// stream of key codes (key_codes.h). A mouse is a motion device only: each
// GetKey parks its pointer in the middle of the screen, and a move beyond
// the thresholds or a button gives a code of its own.

#include <cstdint>

#include "editor/screen/key_codes.h"
#include "platform/terminal/pc_services.h"

namespace vd {

class KeyReader {
public:
    explicit KeyReader(terminal::PcServices& services) : services_(services) {}
    KeyReader(const KeyReader&) = delete;
    KeyReader& operator=(const KeyReader&) = delete;

    void InitMouse();  // start-up: mouse detection and thresholds
    bool MouseInstalled() const { return mouseInstalled_; }
    int16_t ColumnThreshold() const { return columnThreshold_; }
    int16_t RowThreshold() const { return rowThreshold_; }
    // Shows the screen, then waits for a key or a mouse action.
    uint8_t GetKey();
    bool ExtendedKey() const { return extendedKey_; }

private:
    terminal::PcServices& services_;
    bool mouseInstalled_ = false;
    int16_t columnThreshold_ = 0;
    int16_t rowThreshold_ = 0;
    bool extendedKey_ = false;
};

}  // namespace vd
