/*
 * Prints input events as short text; the variant overload passes the held alternative to that
 * type's own overload, so a left press at column 3, row 4 reads "mouse press button 0 at 3,4".
 */
#include "platform/terminal/terminal.h"

namespace vd::terminal {

std::ostream& operator<<(std::ostream& out, const PcKey& key) {
    // Without the cast the stream would write the uint8_t as a character.
    if (key.character != 0) return out << "key char " << static_cast<int>(key.character);
    return out << "key scan " << static_cast<int>(key.scanCode);
}

std::ostream& operator<<(std::ostream& out, const MouseEvent& event) {
    // Indexed by the enum's value, so the order must follow MouseAction.
    static constexpr const char* kActions[] = {"move", "press", "release"};
    out << "mouse " << kActions[static_cast<int>(event.action)];
    if (event.action != MouseAction::Move) out << " button " << static_cast<int>(event.button);
    return out << " at " << event.column << "," << event.row;
}

std::ostream& operator<<(std::ostream& out, const BreakEvent&) { return out << "break"; }

std::ostream& operator<<(std::ostream& out, const ForeignCharacter&) { return out << "foreign character"; }

std::ostream& operator<<(std::ostream& out, const InputEvent& event) {
    std::visit([&out](const auto& e) { out << e; }, event);
    return out;
}

}  // namespace vd::terminal
