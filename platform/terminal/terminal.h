#pragma once

// The interface between the editor's PC text screen and whatever shows it:
// a real terminal (terminfo_terminal.h) or an in-memory one for tests
// (tests/support/headless_terminal.h). A back-end only shows a finished screen image and
// hands over raw input; the PC services built on it (pc_services.h) give the
// editor the keyboard service, the mouse driver, tone and delay it expects.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <variant>
#include <vector>

#include "platform/terminal/cell_grid.h"

namespace vd::terminal {

enum class CursorShape : uint8_t { Hidden, Underline, Block };

// A screen image: the cells and the cursor, counted from 1.
struct ScreenView {
    const CellGrid& cells;
    int cursorColumn = 1;
    int cursorRow = 1;
    CursorShape cursor = CursorShape::Underline;
};

// A key as the PC keyboard service gives it: a non-zero character, or a
// zero character and the key's scan code.
struct PcKey {
    uint8_t character = 0;
    uint8_t scanCode = 0;

    static constexpr PcKey Char(uint8_t c) { return PcKey{c, 0}; }
    static constexpr PcKey Scan(uint8_t s) { return PcKey{0, s}; }
    friend bool operator==(const PcKey&, const PcKey&) = default;
};

enum class MouseAction : uint8_t { Move, Press, Release };
// kAnyButton in a release: the terminal did not say which (X10 reports).
enum MouseButton : uint8_t { kLeftButton = 0, kRightButton = 1, kMiddleButton = 2, kAnyButton = 0xFF };

// A pointer report of the terminal, in text cells counted from 0. Press and
// release reports carry the position too.
struct MouseEvent {
    MouseAction action = MouseAction::Move;
    uint8_t button = kLeftButton;  // for Press and Release
    int column = 0;
    int row = 0;
    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// Ctrl-C or Ctrl-Break.
struct BreakEvent {
    friend bool operator==(const BreakEvent&, const BreakEvent&) = default;
};

// A typed character that the PC cannot have: none of its character set,
// or bytes that are no character at all. It gives no key.
struct ForeignCharacter {
    friend bool operator==(const ForeignCharacter&, const ForeignCharacter&) = default;
};

using InputEvent = std::variant<PcKey, MouseEvent, BreakEvent, ForeignCharacter>;

std::ostream& operator<<(std::ostream& out, const PcKey& key);
std::ostream& operator<<(std::ostream& out, const MouseEvent& event);
std::ostream& operator<<(std::ostream& out, const BreakEvent& event);
std::ostream& operator<<(std::ostream& out, const ForeignCharacter& event);
std::ostream& operator<<(std::ostream& out, const InputEvent& event);

class Terminal {
public:
    virtual ~Terminal() = default;

    // Brings the terminal up to date with the image.
    virtual void Show(const ScreenView& view) = 0;

    // Appends the input that has arrived since the last call. With wait it
    // first blocks until some input arrives; it may still return none (input
    // that decodes to nothing, a window resize).
    virtual void ReadInput(std::vector<InputEvent>& events, bool wait) = 0;

    // The terminal reports pointer moves and buttons.
    virtual bool MouseReporting() const = 0;
    // The pointer's cell when the back-end knows it before the first report.
    virtual std::optional<std::pair<int, int>> PointerCell() const { return std::nullopt; }
    // A colour terminal; otherwise the screen counts as monochrome.
    virtual bool Colour() const = 0;

    virtual void Sound(uint16_t hertz) = 0;
    virtual void NoSound() = 0;
    virtual void Sleep(unsigned milliseconds) = 0;
};

}  // namespace vd::terminal
