#pragma once

// Terminal input bytes to PC keys, mouse reports and Ctrl-C: a pure
// function over a byte buffer, so that every escape sequence is tested
// with tables.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal.h"

namespace vd::terminal {

struct Decoded {
    size_t length = 0;                 // bytes used; 0: a sequence has begun, more bytes are needed
    std::optional<InputEvent> event;   // none: the bytes mean nothing on a PC and are dropped
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

std::ostream& operator<<(std::ostream& out, const Decoded& decoded);

class KeyDecoder {
public:
    // Knows the sequences of xterm and its descendants, the VT220, rxvt and
    // the Linux console.
    KeyDecoder();

    // Adds or overrides sequences, such as the terminfo entry's own keys.
    void AddSequence(std::string sequence, PcKey key);

    // Decodes the input at the start of bytes. With complete, no more bytes
    // are coming soon (the escape delay has passed): a started sequence is
    // decided with what is there, a lone Esc being the Esc key.
    Decoded Decode(std::string_view bytes, bool complete) const;

private:
    std::map<std::string, PcKey, std::less<>> sequences_;
};

// The PC scan codes of the keys that terminals report: those of the
// standard keyboard service, and F11 and F12 as the enhanced service gives
// them, so that they are answered as the other function keys are. F11 and
// F12 with a modifier are not reported: their enhanced codes would be
// taken for Shift-Tab and Alt-E.
namespace scan {
inline constexpr uint8_t kTab = 15;
inline constexpr uint8_t kF1 = 59;          // F1-F10: 59-68
inline constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
inline constexpr uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr uint8_t kShiftF1 = 84;     // Shift-F1 - Shift-F10: 84-93
inline constexpr uint8_t kCtrlF1 = 94;      // Ctrl-F1 - Ctrl-F10: 94-103
inline constexpr uint8_t kAltF1 = 104;      // Alt-F1 - Alt-F10: 104-113
inline constexpr uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118, kCtrlHome = 119;
inline constexpr uint8_t kAlt1 = 120;       // Alt-1 - Alt-0: 120-129
inline constexpr uint8_t kAltMinus = 130, kAltEquals = 131, kCtrlPgUp = 132;
inline constexpr uint8_t kF11 = 133, kF12 = 134;
inline constexpr uint8_t kCtrl2 = 3;        // Ctrl-2 / Ctrl-@: character 0
}  // namespace scan

// The scan code of Alt with a letter, a digit, minus or equals; none for
// other characters.
std::optional<uint8_t> AltScanCode(char c);

}  // namespace vd::terminal
