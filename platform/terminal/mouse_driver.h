#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/terminal/terminal.h"

namespace vd::terminal {

// The four functions of the PC mouse driver that the editor uses, driven by
// the terminal's pointer reports. Positions are the driver's virtual pixels
// on an 80 x 25 text screen: 8 per cell, 0-639 across and 0-199 down.
// A terminal cannot be told to move its pointer, so "set position" moves
// the driver's position only; later reports move it by the distance the
// terminal's pointer has gone since.
class MouseDriver {
public:
    struct Status {
        uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
        int16_t x = 0;
        int16_t y = 0;
        friend bool operator==(const Status&, const Status&) = default;
    };

    MouseDriver() = default;
    explicit MouseDriver(std::optional<std::pair<int, int>> pointerCell)
        : terminalCell_(pointerCell), anchorCell_(pointerCell) {}

    void Apply(const MouseEvent& event);

    void Reset();                              // function 0: centre, buttons up, counts cleared
    // Function 3. A button pressed since the last call reads as down even
    // when its release came in the same burst of terminal input: a click
    // is never lost between two polls (unless a press-count query took it).
    Status State();
    void SetPosition(int16_t x, int16_t y);    // function 4
    uint16_t PressCount(uint16_t button);      // function 5: presses since the last query

private:
    void MoveTo(int column, int row);

    int16_t x_ = 320;
    int16_t y_ = 100;
    uint16_t buttons_ = 0;
    uint16_t unseen_ = 0;  // pressed, and not yet reported as down
    std::array<uint16_t, 3> presses_{};
    // Where the terminal's pointer was when the driver's position was last
    // set; unknown until the first report.
    std::optional<std::pair<int, int>> terminalCell_;
    std::pair<int16_t, int16_t> anchor_{320, 100};
    std::optional<std::pair<int, int>> anchorCell_;
};

}  // namespace vd::terminal
