/*
 * Plays the terminal in memory: Show copies the picture into cells_, Sleep logs its pause in
 * effects_ instead of waiting, and input comes from batches queued beforehand. Arrive fills
 * script_, from which ReadInput takes one batch for a waiting call. ArriveDuringPause fills
 * duringPause_, from which a Sleep moves one batch to ready_, and ReadInput hands out ready_
 * before it touches script_.
 */
#include "platform/terminal/headless_terminal.h"

#include <algorithm>

namespace vd::terminal {

std::ostream& operator<<(std::ostream& out, const Effect& effect) {
    switch (effect.kind) {
        case Effect::Kind::Sound: return out << "sound " << effect.value << " Hz";
        case Effect::Kind::NoSound: return out << "silence";
        case Effect::Kind::Pause: return out << "pause " << effect.value << " ms";
    }
    return out;
}

HeadlessTerminal::HeadlessTerminal(Options options) : options_(options) {
    for (size_t i = 0; i < cells_.size(); i += 2) {
        cells_[i] = ' ';
        cells_[i + 1] = 7;
    }
}

void HeadlessTerminal::Arrive(std::vector<InputEvent> events) { script_.push_back(std::move(events)); }

void HeadlessTerminal::ArriveDuringPause(std::vector<InputEvent> events) { duringPause_.push_back(std::move(events)); }

// One batch is released for each call, whatever the length of the pause; with none queued, only
// the pause is logged.
void HeadlessTerminal::Sleep(unsigned milliseconds) {
    effects_.push_back(Effect::PauseOf(milliseconds));
    if (duringPause_.empty()) return;
    for (InputEvent& event : duringPause_.front()) ready_.push_back(event);
    duringPause_.pop_front();
}

void HeadlessTerminal::Keys(std::string_view cp437Text) {
    // One key for each byte, as CP437 has one byte for a character.
    for (char c : cp437Text) Key(static_cast<uint8_t>(c));
}

MouseEvent HeadlessTerminal::PointerMove(int columns, int rows) {
    // The pointer counts from 0 and stops at the edges: 100 columns to the right of column 0 ends
    // at 79.
    pointerColumn_ = std::clamp(pointerColumn_ + columns, 0, kColumns - 1);
    pointerRow_ = std::clamp(pointerRow_ + rows, 0, kRows - 1);
    return MouseEvent{MouseAction::Move, kLeftButton, pointerColumn_, pointerRow_};
}

MouseEvent HeadlessTerminal::ButtonEvent(uint8_t button, bool down) {
    return MouseEvent{down ? MouseAction::Press : MouseAction::Release, button, pointerColumn_, pointerRow_};
}

uint8_t HeadlessTerminal::CharAt(int column, int row) const {
    // Column and row count from 1, so column 2 of row 1 is cell 1, its character at byte 2 and its
    // attribute at byte 3.
    return cells_.at((static_cast<size_t>(row - 1) * kColumns + static_cast<size_t>(column - 1)) * 2);
}

uint8_t HeadlessTerminal::AttrAt(int column, int row) const {
    return cells_.at((static_cast<size_t>(row - 1) * kColumns + static_cast<size_t>(column - 1)) * 2 + 1);
}

std::string HeadlessTerminal::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) text += static_cast<char>(CharAt(column, row));
    return text;
}

int HeadlessTerminal::SoundCount() const {
    return static_cast<int>(std::count_if(effects_.begin(), effects_.end(),
                                          [](const Effect& e) { return e.kind == Effect::Kind::Sound; }));
}

void HeadlessTerminal::Show(const ScreenView& view) {
    // std::copy checks no bounds, so cells_ must be at least as long as the view's cells.
    std::copy(view.cells.begin(), view.cells.end(), cells_.begin());
    cursorColumn_ = view.cursorColumn;
    cursorRow_ = view.cursorRow;
    cursor_ = view.cursor;
    ++showCount_;
}

void HeadlessTerminal::ReadInput(std::vector<InputEvent>& events, bool wait) {
    // Input arrives only while the program waits or pauses, one arrival at a time.
    if (!ready_.empty()) {
        events.insert(events.end(), ready_.begin(), ready_.end());
        ready_.clear();
        return;
    }
    // A mere poll leaves the script alone, so a batch is not used up before the program really
    // waits.
    if (!wait) return;
    ++waits_;
    // The wait has been counted by now, even when the script has run out.
    if (script_.empty()) throw ScriptExhausted();
    for (InputEvent& event : script_.front()) events.push_back(event);
    script_.pop_front();
}

}  // namespace vd::terminal
