#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vd {

// The twelve colour slots of the configuration and the codes the coloured
// bulletins write before each element.
struct ColourCodes {
    static constexpr size_t kSlots = 12;

    std::array<uint8_t, kSlots> colours{};     // colours[k - 1] is slot k
    std::array<std::string, kSlots> slotAnsi;  // SlotAnsi[k] in slot order

    const std::string& SlotAnsi(size_t slot) const { return slotAnsi[slot - 1]; }
    std::string AvatarSlotCode(size_t slot) const;
};

// The ANSI sequence for colour number 0-15. Colour 0 (black) selects
// foreground 30 too; a number above 15 uses its low four bits, so a slot
// always gives a valid sequence.
std::string AnsiColour(uint8_t colour);

// Ctrl-V Ctrl-A attribute: the attribute byte is the colour number itself.
std::string AvatarAttributeCode(uint8_t attribute);

ColourCodes BuildColourStrings(const std::array<uint8_t, ColourCodes::kSlots>& colours);

}  // namespace vd
