/*
 * Turns colour numbers into terminal codes. BuildColourStrings looks up the ANSI sequence of each
 * slot once, while AVATAR codes are put together on request from the colour numbers kept beside
 * them.
 */
#include "generator/colour_codes.h"

namespace vd {

namespace {

// Colours 0-15: reset (0) or bold (1), then the foreground 30-37.
constexpr std::array<const char*, 16> kAnsiColourTable = {
    "\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m", "\x1b[0;35m", "\x1b[0;33m", "\x1b[0;37m",
    "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m", "\x1b[1;36m", "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m",
};

}  // namespace

std::string AnsiColour(uint8_t colour) { return kAnsiColourTable[colour & 0x0F]; }

// Built from a list of three chars, so attribute 0 stays in the string as a byte instead of ending
// it.
std::string AvatarAttributeCode(uint8_t attribute) { return std::string{'\x16', '\x01', static_cast<char>(attribute)}; }

std::string ColourCodes::AvatarSlotCode(size_t slot) const { return AvatarAttributeCode(colours[slot - 1]); }

ColourCodes BuildColourStrings(const std::array<uint8_t, ColourCodes::kSlots>& colours) {
    ColourCodes codes;
    codes.colours = colours;
    for (size_t k = 0; k < ColourCodes::kSlots; ++k) codes.slotAnsi[k] = AnsiColour(colours[k]);
    return codes;
}

}  // namespace vd
