#include "editor/screen/key_reader.h"

namespace vd {

namespace {

constexpr int kCentreColumn = 40;  // the centre the moves are measured from, not the parked
constexpr int kCentreRow = 13;     // position read back (39, 12): see GetKey

}  // namespace

void KeyReader::InitMouse() {
    mouseInstalled_ = services_.MouseReset() != 0;
    if (mouseInstalled_) {
        columnThreshold_ = 1;
        rowThreshold_ = 1;
    }
}

uint8_t KeyReader::GetKey() {
    bool mouseCode = false;
    bool leave = false;
    uint8_t code = 0;
    // Park the pointer at column 40, row 13 counted from 1.
    if (mouseInstalled_) services_.MouseSetPosition(8 * 40 - 1, 8 * 13 - 1);

    // The poll of a PC program, except that when a pass finds nothing it
    // sleeps until the terminal has new input instead of spinning.
    bool firstPass = true;
    while (!leave) {
        if (!firstPass) services_.WaitForInput();
        firstPass = false;
        if (mouseInstalled_) {
            const auto state = services_.MouseState();
            const int b = state.buttons & 3;
            const int c = state.x / 8;
            const int r = state.y / 8;
            if (b == 1 || b == 2) {
                code = b == 1 ? KeyMouseLeftButton : KeyMouseRightButton;
                mouseCode = true;
                services_.Delay(200);
                const uint16_t button = b == 1 ? 0 : 1;
                while (services_.MousePressCount(button) > 0) {
                }
            }
            if (r - kCentreRow > rowThreshold_) {
                code = KeyMouseDown;
                mouseCode = true;
            } else if (kCentreRow - r > rowThreshold_) {
                code = KeyMouseUp;
                mouseCode = true;
            } else if (c - kCentreColumn > columnThreshold_) {
                code = KeyMouseRight;
                mouseCode = true;
            } else if (kCentreColumn - c > columnThreshold_) {
                code = KeyMouseLeft;
                mouseCode = true;
            }
        }
        const bool keyWaiting = services_.KeyPressed();
        if (keyWaiting || mouseCode) leave = true;
        if (mouseCode) extendedKey_ = true;
    }
    if (mouseCode) return code;

    for (;;) {
        const uint8_t ch = services_.ReadKey();
        if (ch != 0) {
            extendedKey_ = false;
            return ch;
        }
        const uint8_t s = services_.ReadKey();
        extendedKey_ = true;
        if (auto folded = FoldScanCode(s)) return *folded;
    }
}

}  // namespace vd
