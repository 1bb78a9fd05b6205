#include "generator/colour_codes.h"

#include "platform/ansi_colour_order.h"

namespace vd {

namespace {

// Colours 0-15: reset (0) for the dark ones, bold (1) for the bright, then
// the foreground 30-37; "\x1b[0;34m" is blue (1), "\x1b[1;33m" yellow (14).
constexpr std::array<std::array<char, 8>, 16> kAnsiColourTable = [] {
    std::array<std::array<char, 8>, 16> table{};
    for (uint8_t c = 0; c < 16; ++c)
        table[c] = {'\x1b', '[', c & 8 ? '1' : '0', ';', '3', static_cast<char>('0' + AnsiColourNumber(c)), 'm', '\0'};
    return table;
}();

}  // namespace

std::string AnsiColour(uint8_t colour) { return kAnsiColourTable[colour & 0x0F].data(); }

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
