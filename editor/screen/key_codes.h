#pragma once

// Key codes as GetKey returns them: a plain key gives its character with
// ExtendedKey false; an extended key gives its scan code + 128 (scan codes
// 128-140: + 6) with ExtendedKey true; the mouse gives 128-133 with
// ExtendedKey true.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace vd {

inline constexpr uint8_t KeyBackspace = 8;
inline constexpr uint8_t KeyTab = 9;
inline constexpr uint8_t KeyEnter = 13;
inline constexpr uint8_t KeyEsc = 27;
inline constexpr uint8_t KeyCtrlC = 3;

inline constexpr uint8_t KeyMouseUp = 128;
inline constexpr uint8_t KeyMouseDown = 129;
inline constexpr uint8_t KeyMouseLeft = 130;
inline constexpr uint8_t KeyMouseRight = 131;
inline constexpr uint8_t KeyMouseRightButton = 132;
inline constexpr uint8_t KeyMouseLeftButton = 133;

inline constexpr uint8_t KeyShiftTab = 143;
inline constexpr uint8_t KeyAltE = 146;
inline constexpr uint8_t KeyAltD = 160;
inline constexpr uint8_t KeyF1 = 187;
inline constexpr uint8_t KeyF2 = 188;
inline constexpr uint8_t KeyF3 = 189;
inline constexpr uint8_t KeyF4 = 190;
inline constexpr uint8_t KeyF5 = 191;
inline constexpr uint8_t KeyF6 = 192;
inline constexpr uint8_t KeyF7 = 193;
inline constexpr uint8_t KeyF8 = 194;
inline constexpr uint8_t KeyF9 = 195;
inline constexpr uint8_t KeyF10 = 196;
inline constexpr uint8_t KeyHome = 199;
inline constexpr uint8_t KeyUp = 200;
inline constexpr uint8_t KeyPgUp = 201;
inline constexpr uint8_t KeyLeft = 203;
inline constexpr uint8_t KeyRight = 205;
inline constexpr uint8_t KeyEnd = 207;
inline constexpr uint8_t KeyDown = 208;
inline constexpr uint8_t KeyPgDn = 209;
inline constexpr uint8_t KeyIns = 210;
inline constexpr uint8_t KeyDel = 211;
inline constexpr uint8_t KeyCtrlLeft = 243;
inline constexpr uint8_t KeyCtrlRight = 244;

// The extended-key folding rule: the code of scan code s, none for a key
// that is dropped.
std::optional<uint8_t> FoldScanCode(uint8_t scanCode);

// A key code with its flag, for messages and the key-test tool: "Up",
// "Alt-E", "Mouse up", "'a'", "Ctrl-A", ...
struct KeyCode {
    uint8_t code = 0;
    bool extended = false;
    friend bool operator==(const KeyCode&, const KeyCode&) = default;
};
std::string KeyName(KeyCode key);
std::ostream& operator<<(std::ostream& out, KeyCode key);

}  // namespace vd
