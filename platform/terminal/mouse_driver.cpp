/*
 * Turns pointer reports in terminal cells into a pixel position, button state and press counts.
 * Apply feeds reports in, and State and PressCount take results out, both clearing the unseen
 * presses they cover. The position is measured from an anchor, a pixel position paired with a
 * terminal cell, which SetPosition renews.
 */
#include "platform/terminal/mouse_driver.h"

#include <algorithm>
#include <utility>

namespace vd::terminal {

namespace {

constexpr int kMaxX = kColumns * 8 - 1;
constexpr int kMaxY = kRows * 8 - 1;

int16_t Clamp(int value, int high) { return static_cast<int16_t>(std::clamp(value, 0, high)); }

}  // namespace

void MouseDriver::MoveTo(int column, int row) {
    if (!anchorCell_) anchorCell_ = std::pair{column, row};
    terminalCell_ = std::pair{column, row};
    // With the anchor at 320 and its cell at column 10, a report at column 12 gives 320 + 2 * 8 =
    // 336. Clamping leaves the anchor alone.
    x_ = Clamp(anchor_.first + (column - anchorCell_->first) * 8, kMaxX);
    y_ = Clamp(anchor_.second + (row - anchorCell_->second) * 8, kMaxY);
}

void MouseDriver::Apply(const MouseEvent& event) {
    MoveTo(event.column, event.row);
    if (event.action == MouseAction::Release && event.button == kAnyButton) {
        buttons_ = 0;
        return;
    }
    // The move above still counts for other buttons.
    if (event.button > kMiddleButton) return;
    const auto bit = static_cast<uint16_t>(1u << event.button);
    if (event.action == MouseAction::Press) {
        // Stops at 65535 instead of wrapping to 0.
        if (presses_[event.button] < 0xFFFF) ++presses_[event.button];
        buttons_ = static_cast<uint16_t>(buttons_ | bit);
        unseen_ = static_cast<uint16_t>(unseen_ | bit);
    } else if (event.action == MouseAction::Release) {
        buttons_ = static_cast<uint16_t>(buttons_ & ~bit);
    }
}

void MouseDriver::Reset() {
    buttons_ = 0;
    unseen_ = 0;
    presses_ = {};
    SetPosition(kColumns * 8 / 2, kRows * 8 / 2);
}

MouseDriver::Status MouseDriver::State() {
    const auto buttons = static_cast<uint16_t>(buttons_ | unseen_);
    unseen_ = 0;
    return Status{buttons, x_, y_};
}

void MouseDriver::SetPosition(int16_t x, int16_t y) {
    x_ = Clamp(x, kMaxX);
    y_ = Clamp(y, kMaxY);
    anchor_ = {x_, y_};
    // Still empty before any report; MoveTo then takes the first reported cell.
    anchorCell_ = terminalCell_;
}

uint16_t MouseDriver::PressCount(uint16_t button) {
    if (button >= presses_.size()) return 0;
    unseen_ = static_cast<uint16_t>(unseen_ & ~(1u << button));
    return std::exchange(presses_[button], uint16_t{0});
}

}  // namespace vd::terminal
