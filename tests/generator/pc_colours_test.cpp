// The light of the PC's colours, and how well one reads on another.
#include "generator/pc_colours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vd {
namespace {

// The table holds, to the last bit, what the sRGB curve gives with the C
// library's pow.
TEST(PcColours, TheLightOfEveryChannelValueIsTheCurvesToTheLastBit) {
    for (int channel = 0; channel <= 255; ++channel) {
        const double c = channel / 255.0;
        const double curve = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        EXPECT_EQ(LinearLight(static_cast<uint8_t>(channel)), curve) << "channel value " << channel;
    }
}

TEST(PcColours, ContrastRatiosRunFromOneToTwentyOne) {
    const Rgb black = kPcColours[0], white = kPcColours[15];
    EXPECT_DOUBLE_EQ(ContrastRatio(black, white), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(white, black), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(kPcColours[6], kPcColours[6]), 1.0);
    // Light grey on black reads; dark blue on black does not.
    EXPECT_GT(ContrastRatio(kPcColours[7], black), 4.5);
    EXPECT_LT(ContrastRatio(kPcColours[1], black), 4.5);
}

}  // namespace
}  // namespace vd
