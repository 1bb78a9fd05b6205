#pragma once

#include <cstdint>
#include <deque>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal.h"

namespace vd::test {

// A sound or a pause the program made, in order.
struct Effect {
    enum class Kind : uint8_t { Sound, NoSound, Pause };
    Kind kind = Kind::Pause;
    unsigned value = 0;  // hertz for Sound, milliseconds for Pause

    static Effect SoundOf(unsigned hertz) { return {Kind::Sound, hertz}; }
    static Effect Silence() { return {Kind::NoSound, 0}; }
    static Effect PauseOf(unsigned ms) { return {Kind::Pause, ms}; }
    friend bool operator==(const Effect&, const Effect&) = default;
};
std::ostream& operator<<(std::ostream& out, const Effect& effect);

// Thrown when the program waits for input that the script no longer has:
// in a test that is a script too short or a program that never ends.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("headless terminal: the program waits for input after the script's end") {}
};

// A terminal in memory for tests. Input is a script of arrivals: each call
// below adds one, and everything in one arrival is there at the same moment
// (a key and a mouse move arriving together, say). The program receives the
// next arrival each time it blocks for input; a key-waiting test alone never
// takes one. A mouse button stays down from its press until its release
// arrives, as if held. The last image shown, the number of images shown and the sounds
// and pauses are kept for the test to read.
class HeadlessTerminal : public terminal::Terminal {
public:
    struct Options {
        bool colour = true;
        bool mouse = true;
    };

    HeadlessTerminal() : HeadlessTerminal(Options{}) {}
    explicit HeadlessTerminal(Options options);

    // Script.
    void Arrive(std::vector<terminal::InputEvent> events);
    void Key(uint8_t character) { Arrive({terminal::PcKey::Char(character)}); }
    void ExtendedKey(uint8_t scanCode) { Arrive({terminal::PcKey::Scan(scanCode)}); }
    void Keys(std::string_view cp437Text);           // one arrival per character
    void Break() { Arrive({terminal::BreakEvent{}}); }
    // The pointer starts at column 40, row 12 (counted from 0).
    terminal::MouseEvent PointerMove(int columns, int rows);   // the event; not yet arrived
    void MouseMove(int columns, int rows) { Arrive({PointerMove(columns, rows)}); }
    terminal::MouseEvent ButtonEvent(uint8_t button, bool down);
    void MousePress(uint8_t button) { Arrive({ButtonEvent(button, true)}); }
    void MouseRelease(uint8_t button) { Arrive({ButtonEvent(button, false)}); }
    // Input that arrives while the program pauses (Delay), one arrival per
    // pause, before anything of the ordinary script.
    void ArriveDuringPause(std::vector<terminal::InputEvent> events);
    size_t ArrivalsLeft() const { return script_.size() + duringPause_.size() + ready_.size(); }

    // What the program did; the last image shown, columns and rows from 1.
    const terminal::CellGrid& Cells() const { return cells_; }
    uint8_t CharAt(int column, int row) const { return cells_.CharAt(column, row); }
    uint8_t AttrAt(int column, int row) const { return cells_.AttrAt(column, row); }
    std::string RowText(int row) const { return cells_.RowText(row); }  // 80 characters, CP437
    int CursorColumn() const { return cursorColumn_; }
    int CursorRow() const { return cursorRow_; }
    terminal::CursorShape Cursor() const { return cursor_; }
    int ShowCount() const { return showCount_; }
    const std::vector<Effect>& Effects() const { return effects_; }
    int SoundCount() const;
    int ReadsWithWait() const { return waits_; }

    void Show(const terminal::ScreenView& view) override;
    void ReadInput(std::vector<terminal::InputEvent>& events, bool wait) override;
    bool MouseReporting() const override { return options_.mouse; }
    std::optional<std::pair<int, int>> PointerCell() const override { return std::pair{40, 12}; }
    bool Colour() const override { return options_.colour; }
    void Sound(uint16_t hertz) override { effects_.push_back(Effect::SoundOf(hertz)); }
    void NoSound() override { effects_.push_back(Effect::Silence()); }
    void Sleep(unsigned milliseconds) override;

private:
    Options options_;
    std::deque<std::vector<terminal::InputEvent>> script_;
    std::deque<std::vector<terminal::InputEvent>> duringPause_;
    std::vector<terminal::InputEvent> ready_;  // arrived during a pause, not yet read
    int pointerColumn_ = 40;
    int pointerRow_ = 12;
    terminal::CellGrid cells_;
    int cursorColumn_ = 1;
    int cursorRow_ = 1;
    terminal::CursorShape cursor_ = terminal::CursorShape::Underline;
    int showCount_ = 0;
    int waits_ = 0;
    std::vector<Effect> effects_;
};

}  // namespace vd::test
