/*
 * Plays both user and machine for a program under test: queued arrivals come out as input, while
 * images, sounds and pauses are stored for the test to read. An arrival in script_ goes straight
 * to the reader when it blocks. One queued for a pause passes through ready_, which Sleep fills
 * and the next ReadInput empties before it touches the script. Sleep only records the pause, so no
 * real time passes.
 */
#include "tests/support/headless_terminal.h"

#include <algorithm>

namespace vd::test {

using terminal::InputEvent;
using terminal::MouseAction;
using terminal::MouseEvent;

std::ostream& operator<<(std::ostream& out, const Effect& effect) {
    switch (effect.kind) {
        case Effect::Kind::Sound: return out << "sound " << effect.value << " Hz";
        case Effect::Kind::NoSound: return out << "silence";
        case Effect::Kind::Pause: return out << "pause " << effect.value << " ms";
    }
    return out;
}

HeadlessTerminal::HeadlessTerminal(Options options) : options_(options) {}

void HeadlessTerminal::Arrive(std::vector<InputEvent> events) { script_.push_back(std::move(events)); }

void HeadlessTerminal::ArriveDuringPause(std::vector<InputEvent> events) { duringPause_.push_back(std::move(events)); }

void HeadlessTerminal::Sleep(unsigned milliseconds) {
    effects_.push_back(Effect::PauseOf(milliseconds));
    // A pause with nothing queued leaves only its effect. Several pauses before one read pile up
    // their arrivals in ready_, in order.
    if (duringPause_.empty()) return;
    for (InputEvent& event : duringPause_.front()) ready_.push_back(event);
    duringPause_.pop_front();
}

void HeadlessTerminal::Keys(std::string_view cp437Text) {
    for (char c : cp437Text) Key(static_cast<uint8_t>(c));
}

MouseEvent HeadlessTerminal::PointerMove(int columns, int rows) {
    // The event carries the cell reached, not the distance asked: from column 40, a move of -50
    // stops at column 0.
    pointerColumn_ = std::clamp(pointerColumn_ + columns, 0, terminal::kColumns - 1);
    pointerRow_ = std::clamp(pointerRow_ + rows, 0, terminal::kRows - 1);
    return MouseEvent{MouseAction::Move, terminal::kLeftButton, pointerColumn_, pointerRow_};
}

MouseEvent HeadlessTerminal::ButtonEvent(uint8_t button, bool down) {
    return MouseEvent{down ? MouseAction::Press : MouseAction::Release, button, pointerColumn_, pointerRow_};
}

int HeadlessTerminal::SoundCount() const {
    return static_cast<int>(std::count_if(effects_.begin(), effects_.end(),
                                          [](const Effect& e) { return e.kind == Effect::Kind::Sound; }));
}

void HeadlessTerminal::Show(const terminal::ScreenView& view) {
    cells_ = view.cells;
    cursorColumn_ = view.cursorColumn;
    cursorRow_ = view.cursorRow;
    cursor_ = view.cursor;
    ++showCount_;
}

void HeadlessTerminal::ReadInput(std::vector<InputEvent>& events, bool wait) {
    // Input arrives only while the program waits or pauses, one arrival at a time.
    if (!ready_.empty()) {
        // Handed over whole even when wait is false, and not counted as a wait.
        events.insert(events.end(), ready_.begin(), ready_.end());
        ready_.clear();
        return;
    }
    if (!wait) return;
    ++waits_;
    // The wait is already counted here, so ReadsWithWait includes the read that found the script
    // empty.
    if (script_.empty()) throw ScriptExhausted();
    for (InputEvent& event : script_.front()) events.push_back(event);
    script_.pop_front();
}

}  // namespace vd::test
