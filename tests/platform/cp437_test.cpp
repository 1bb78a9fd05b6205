/*
 * Checks the conversion between code page 437 bytes and Unicode in both directions against a
 * second, hand-written copy of the glyphs. Expected answers for a byte from that copy, so a
 * mistake in the real table cannot hide behind itself. The tests walk all 256 bytes there and
 * back, then go on to whole UTF-8 strings, characters without a byte and broken sequences.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vd {
namespace {

// The PC's glyphs for bytes 1-31 and 127, and the upper half of the code
// page, written out independently of the table under test.
constexpr std::u32string_view kLowGlyphs = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::u32string_view kUpperHalf =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// Index 0 of kLowGlyphs belongs to byte 1, hence byte - 1; byte 0 has no glyph and is answered
// first. 127 must be tested before the ASCII range, which would return U+007F instead of the
// house.
char32_t Expected(int byte) {
    if (byte == 0) return 0;
    if (byte < 32) return kLowGlyphs[static_cast<size_t>(byte - 1)];
    if (byte == 127) return U'⌂';
    if (byte < 128) return static_cast<char32_t>(byte);
    return kUpperHalf[static_cast<size_t>(byte - 128)];
}

TEST(Cp437, EveryByteHasItsGlyph) {
    static_assert(kLowGlyphs.size() == 31 && kUpperHalf.size() == 128);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), Expected(b));
    }
}

TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(c).second) << "glyph used twice";
        EXPECT_EQ(UnicodeToCp437(c), static_cast<uint8_t>(b));
    }
}

TEST(Cp437, AsciiControlCharactersStandForThemselves) {
    // Two characters can lead to one byte: U+000A gives 10, and so does ◙, the glyph of byte 10.
    for (char32_t c = 0; c < 32; ++c) EXPECT_EQ(UnicodeToCp437(c), static_cast<uint8_t>(c));
    EXPECT_EQ(UnicodeToCp437(0x7F), 127);
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
    for (char32_t c : {U'€', U'È', U'ő', char32_t{0x1F600}, char32_t{0xFFFD}}) {
        SCOPED_TRACE(static_cast<uint32_t>(c));
        EXPECT_EQ(UnicodeToCp437(c), std::nullopt);
    }
}

TEST(Cp437, Utf8RoundTripOfAllBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Cp437ToUtf8(all);
    EXPECT_EQ(Utf8ToCp437(utf8), all);
    EXPECT_EQ(Cp437ToUtf8("\xFA\xFE\xC4\x81"), "·■─ü");
    EXPECT_EQ(Utf8ToCp437("ÄÖÜäöüß"), "\x8E\x99\x9A\x84\x94\x81\xE1");
}

TEST(Cp437, BrokenUtf8BecomesTheReplacement) {
    EXPECT_EQ(Utf8ToCp437("a\xC3"), "a?");
    // The byte after a broken sequence is kept: x is read again as a character of its own.
    EXPECT_EQ(Utf8ToCp437("\xC3x"), "?x");
    EXPECT_EQ(Utf8ToCp437("\xFF"), "?");
    // Valid UTF-8 without a byte gives one replacement per character, not one for each of its
    // three bytes.
    EXPECT_EQ(Utf8ToCp437("€", '#'), "#");
}

}  // namespace
}  // namespace vd
