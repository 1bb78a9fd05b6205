/*
 * Wires the parts to one terminal and shared cells, gives the services a live view of those cells,
 * and runs start-up.
 */
#include "editor/screen/screen.h"

namespace vd {

Screen::Screen(terminal::Terminal& terminal)
    : services_(terminal), console_(cells_, services_), keyboard_(services_), video_(cells_, services_, console_, keyboard_) {
    services_.SetScreenSource([this] { return cells_.View(); });
}

void Screen::Start() {
    video_.InitVideo();
    video_.InitScreen();
    keyboard_.InitMouse();
}

}  // namespace vd
