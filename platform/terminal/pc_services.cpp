/*
 * Turns the terminal's event stream into the polled keyboard, mouse and tone calls of a PC
 * program. Pump alone reads the terminal: it sorts what arrived into the key queue, the mouse
 * driver and the break flag, and the other calls answer from those. A waiting Pump shows the
 * screen first and starts a new bell burst.
 */
#include "platform/terminal/pc_services.h"

#include <type_traits>

#include "platform/program_exit.h"

namespace vd::terminal {

namespace {

constexpr uint16_t kRefusalHertz = 750;

}  // namespace

PcServices::PcServices(Terminal& terminal)
    : terminal_(terminal), mouse_(terminal.PointerCell()), mousePresent_(terminal.MouseReporting()) {}

void PcServices::SetScreenSource(std::function<ScreenView()> source) { source_ = std::move(source); }

void PcServices::Flush() {
    if (source_) terminal_.Show(source_());
}

uint8_t PcServices::VideoMode() const { return terminal_.Colour() ? 3 : 7; }

void PcServices::Pump(bool wait) {
    if (wait) {
        Flush();
        bellInBurst_ = false;
    }
    arrived_.clear();
    terminal_.ReadInput(arrived_, wait);
    for (const InputEvent& event : arrived_) {
        if (const auto* key = std::get_if<PcKey>(&event)) {
            keys_.push_back(*key);
        } else if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
            if (mousePresent_) mouse_.Apply(*mouse);
        } else if (std::holds_alternative<BreakEvent>(event)) {
            breakPending_ = true;
        } else if (!bellInBurst_) {
            bellInBurst_ = true;
            terminal_.Sound(kRefusalHertz);
            terminal_.NoSound();
        }
    }
}

// The flag and both key stores are cleared before the throw, so the same break is not raised twice
// and no leftover scan code follows it.
void PcServices::CheckBreak() {
    if (!breakPending_) return;
    breakPending_ = false;
    keys_.clear();
    scanPending_ = false;
    throw ProgramExit{kExitBreak, "^C\n"};
}

bool PcServices::KeyPressed() {
    // A pending break counts as a key, so a program that polls first goes on to ReadKey, which
    // throws.
    if (scanPending_ || breakPending_ || !keys_.empty()) return true;
    Pump(false);
    return breakPending_ || !keys_.empty();
}

uint8_t PcServices::ReadKey() {
    CheckBreak();
    if (scanPending_) {
        scanPending_ = false;
        return pendingScan_;
    }
    // A waiting Pump may bring only mouse events or a refused character, hence the loop.
    while (keys_.empty()) {
        Pump(true);
        CheckBreak();
    }
    const PcKey key = keys_.front();
    keys_.pop_front();
    if (key.character != 0) return key.character;
    // A key with character 0 and scan code 59 gives 0 now and 59 on the next call.
    scanPending_ = true;
    pendingScan_ = key.scanCode;
    return 0;
}

uint16_t PcServices::MouseReset() {
    if (!mousePresent_) return 0;
    mouse_.Reset();
    return 0xFFFF;
}

MouseDriver::Status PcServices::MouseState() {
    if (!mousePresent_) return {};
    Pump(false);
    return mouse_.State();
}

void PcServices::MouseSetPosition(int16_t x, int16_t y) {
    if (mousePresent_) mouse_.SetPosition(x, y);
}

uint16_t PcServices::MousePressCount(uint16_t button) {
    if (!mousePresent_) return 0;
    Pump(false);
    return mouse_.PressCount(button);
}

void PcServices::WaitForInput() { Pump(true); }

void PcServices::Sound(uint16_t hertz) {
    // Set even when the bell is held back, because Delay uses it to decide whether waiting input
    // ends the pause.
    toneOn_ = true;
    if (bellInBurst_) return;
    bellInBurst_ = true;
    terminal_.Sound(hertz);
}

void PcServices::NoSound() {
    toneOn_ = false;
    terminal_.NoSound();
}

void PcServices::Delay(unsigned milliseconds) {
    if (toneOn_) {
        Pump(false);
        if (breakPending_ || !keys_.empty()) return;
    }
    Flush();
    terminal_.Sleep(milliseconds);
}

}  // namespace vd::terminal
