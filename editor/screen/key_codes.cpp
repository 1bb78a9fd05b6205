/*
 * Turns extended scan codes into one-byte key codes and turns key codes back into readable names.
 * KeyReader passes FoldScanCode the second byte of an extended key and reads on when no code comes
 * back. KeyName picks one of two tables by the extended flag, because a number means different
 * keys in each: 200 is Up when extended and a character when plain.
 */
#include "editor/screen/key_codes.h"

#include <array>

namespace vd {

std::optional<uint8_t> FoldScanCode(uint8_t s) {
    // Adding 128 moves the kept codes into the upper half of the byte: Up, scan code 72, becomes
    // 200, which is KeyUp.
    if (s == 15 || (s >= 16 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50) || (s >= 59 && s <= 68) ||
        (s >= 71 && s <= 73) || s == 75 || s == 77 || (s >= 79 && s <= 127))
        return static_cast<uint8_t>(s + 128);
    // Adding 128 would overflow the byte here. Adding 6 starts this range at 134, just past the
    // mouse codes 128-133: F11, scan code 133, becomes 139.
    if (s >= 128 && s <= 140) return static_cast<uint8_t>(s + 6);
    return std::nullopt;
}

namespace {

std::string ExtendedName(uint8_t code) {
    static constexpr std::string_view kAltRow1 = "QWERTYUIOP";
    static constexpr std::string_view kAltRow2 = "ASDFGHJKL";
    static constexpr std::string_view kAltRow3 = "ZXCVBNM";
    auto n = [](int i) { return std::to_string(i); };
    switch (code) {
        case KeyMouseUp: return "Mouse up";
        case KeyMouseDown: return "Mouse down";
        case KeyMouseLeft: return "Mouse left";
        case KeyMouseRight: return "Mouse right";
        case KeyMouseRightButton: return "Mouse right button";
        case KeyMouseLeftButton: return "Mouse left button";
        case 134: return "Alt-9";
        case 135: return "Alt-0";
        case 136: return "Alt-minus";
        case 137: return "Alt-equals";
        case 138: return "Ctrl-PgUp";
        case 139: return "F11";
        case 140: return "F12";
        case KeyShiftTab: return "Shift-Tab";
        case KeyHome: return "Home";
        case KeyUp: return "Up";
        case KeyPgUp: return "PgUp";
        case KeyLeft: return "Left";
        case KeyRight: return "Right";
        case KeyEnd: return "End";
        case KeyDown: return "Down";
        case KeyPgDn: return "PgDn";
        case KeyIns: return "Ins";
        case KeyDel: return "Del";
        case 242: return "Ctrl-PrtSc";
        case KeyCtrlLeft: return "Ctrl-Left";
        case KeyCtrlRight: return "Ctrl-Right";
        case 245: return "Ctrl-End";
        case 246: return "Ctrl-PgDn";
        case 247: return "Ctrl-Home";
        default: break;
    }
    if (code >= 144 && code <= 153) return std::string("Alt-") + kAltRow1[code - 144];
    if (code >= 158 && code <= 166) return std::string("Alt-") + kAltRow2[code - 158];
    if (code >= 172 && code <= 178) return std::string("Alt-") + kAltRow3[code - 172];
    if (code >= KeyF1 && code <= KeyF10) return "F" + n(code - KeyF1 + 1);
    if (code >= 212 && code <= 221) return "Shift-F" + n(code - 212 + 1);
    if (code >= 222 && code <= 231) return "Ctrl-F" + n(code - 222 + 1);
    if (code >= 232 && code <= 241) return "Alt-F" + n(code - 232 + 1);
    // No upper bound is needed, as a byte ends at 255, which is Alt-8; Alt-9 and Alt-0 are 134 and
    // 135 in the switch.
    if (code >= 248) return "Alt-" + n(code - 248 + 1);
    return "scan code " + n(code - 128);
}

std::string PlainName(uint8_t code) {
    switch (code) {
        case KeyBackspace: return "Backspace";
        case KeyTab: return "Tab";
        case KeyEnter: return "Enter";
        case KeyEsc: return "Esc";
        case 32: return "Space";
        default: break;
    }
    // Backspace, Tab, Enter and Esc have left in the switch. Code 3 gives 'A' + 2, hence Ctrl-C.
    if (code < 32) return std::string("Ctrl-") + static_cast<char>('A' + code - 1);
    if (code == 127) return "Ctrl-Backspace";
    if (code < 127) return std::string("'") + static_cast<char>(code) + "'";
    return "character " + std::to_string(code);
}

}  // namespace

std::string KeyName(KeyCode key) { return key.extended ? ExtendedName(key.code) : PlainName(key.code); }

std::ostream& operator<<(std::ostream& out, KeyCode key) {
    // The cast prints the number; a uint8_t would go out as a character.
    return out << static_cast<int>(key.code) << (key.extended ? " extended" : " plain") << " (" << KeyName(key) << ")";
}

}  // namespace vd
