#pragma once

// The PC's sixteen text colours as its VGA shows them (brown, not dark
// yellow; the bright ones a third lighter), and how well one reads on
// another.

#include <array>
#include <cstdint>
#include <string>

namespace vd {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

inline constexpr std::array<Rgb, 16> kPcColours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// "#aa5500"
std::string CssHex(Rgb colour);

// The contrast ratio of WCAG 2 (1 to 21) between two opaque colours.
double ContrastRatio(Rgb a, Rgb b);

// The light of a channel value (0 to 255) by the sRGB curve, 0 to 1.
double LinearLight(uint8_t channel);

}  // namespace vd
