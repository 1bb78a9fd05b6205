/*
 * Pins LocaleCharset to exact bytes in both directions: PC characters and messages going out in
 * the terminal's codeset, and typed bytes coming in as UTF-8. A charset is built from a codeset
 * name, and the output cases cover substitutes where the set lacks a character, such as "#" for
 * the square. Decoding shares a buffer with its caller: DecodeInput takes what it can convert out
 * of the input string and leaves an unfinished character there, so the same string has to be
 * carried from one read to the next.
 */
#include "platform/terminal/locale_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace vd::terminal {
namespace {

struct Shown {
    const char* codeset;
    uint8_t cp437;
    std::string bytes;
};

// GoogleTest prints a failing parameter through this operator. The cast makes the code come out as
// a number, "UTF-8 129", where a plain uint8_t would be written as a raw character.
std::ostream& operator<<(std::ostream& out, const Shown& c) {
    return out << c.codeset << " " << static_cast<int>(c.cp437);
}

class LocaleCharsetOutput : public ::testing::TestWithParam<Shown> {};

TEST_P(LocaleCharsetOutput, ShowsEachPcCharacterInOneColumn) {
    const LocaleCharset charset(GetParam().codeset);
    EXPECT_EQ(charset.Encode(GetParam().cp437), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocaleCharsetOutput,
    ::testing::Values(
        // UTF-8 as it always was.
        Shown{"UTF-8", 'A', "A"}, Shown{"UTF-8", 0, " "}, Shown{"UTF-8", 129, "\xC3\xBC"}, Shown{"UTF-8", 250, "\xC2\xB7"},
        Shown{"UTF-8", 254, "\xE2\x96\xA0"}, Shown{"UTF-8", 196, "\xE2\x94\x80"}, Shown{"UTF-8", 1, "\xE2\x98\xBA"},
        // Latin-1 has the letters and the small dot, not the lines or the square.
        Shown{"ISO-8859-1", 129, "\xFC"}, Shown{"ISO-8859-1", 142, "\xC4"}, Shown{"ISO-8859-1", 225, "\xDF"},
        Shown{"ISO-8859-1", 250, "\xB7"}, Shown{"ISO-8859-1", 254, "#"}, Shown{"ISO-8859-1", 196, "-"},
        Shown{"ISO-8859-1", 179, "|"}, Shown{"ISO-8859-1", 218, "+"}, Shown{"ISO-8859-1", 219, "#"},
        Shown{"ISO-8859-1", 20, "\xB6"}, Shown{"ISO-8859-1", 0, " "}, Shown{"ISO-8859-1", 127, "?"},
        // The C locale: ASCII only.
        Shown{"ANSI_X3.4-1968", 'z', "z"}, Shown{"ANSI_X3.4-1968", 129, "u"}, Shown{"ANSI_X3.4-1968", 154, "U"},
        Shown{"ANSI_X3.4-1968", 250, "."}, Shown{"ANSI_X3.4-1968", 254, "#"}, Shown{"ANSI_X3.4-1968", 205, "-"},
        Shown{"ANSI_X3.4-1968", 145, "?"},
        // A set iconv does not know is taken for ASCII.
        Shown{"NO-SUCH-SET", 129, "u"}, Shown{"NO-SUCH-SET", 'A', "A"}));

TEST(LocaleCharset, SingleByteSetsTakeOneByteForEveryCharacter) {
    for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "ANSI_X3.4-1968"}) {
        const LocaleCharset charset(codeset);
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not
        // end.
        for (int b = 0; b < 256; ++b) {
            const std::string& shown = charset.Encode(static_cast<uint8_t>(b));
            ASSERT_EQ(shown.size(), 1u) << codeset << " " << b;
            // Without the cast, 0xFC is -4 where char is signed, and a good letter would fail the
            // comparison.
            EXPECT_GE(static_cast<uint8_t>(shown[0]), 32) << codeset << " " << b << ": never a control character";
        }
    }
}

TEST(LocaleCharset, MessagesInTheSet) {
    // The literal is split before the "e" because e is a hex digit and would otherwise be read as
    // part of the \x9F escape.
    EXPECT_EQ(LocaleCharset("ISO-8859-1").EncodeUtf8("\xE2\x96\xA0 Gr\xC3\xBC\xC3\x9F" "e"), "# Gr\xFC\xDF" "e");
    EXPECT_EQ(LocaleCharset("UTF-8").EncodeUtf8("\xE2\x96\xA0 ok"), "\xE2\x96\xA0 ok");
    // EncodeText takes PC codes, not UTF-8: 0xFE is 254, the square, and 0x81 is 129, the u with
    // two dots.
    EXPECT_EQ(LocaleCharset("ISO-8859-1").EncodeText("\xFE \x81"), "# \xFC");
}

struct Typed {
    const char* codeset;
    std::string input;
    std::string utf8;
    std::string left;  // kept for the next call
};

TEST(LocaleCharset, InputBecomesUtf8ForTheKeyDecoder) {
    const Typed cases[] = {
        {"UTF-8", "a\xC3\xBC\x1b[A", "a\xC3\xBC\x1b[A", ""},
        {"ISO-8859-1", "\x1b[A\xFC\xDF", "\x1b[A\xC3\xBC\xC3\x9F", ""},
        {"ANSI_X3.4-1968", "a\xFC" "b", "a\xEF\xBF\xBD" "b", ""},      // not a character of the set: U+FFFD
        {"EUC-JP", "x\xA4\xA2\xA4", "x\xE3\x81\x82", "\xA4"},            // the half character waits
    };
    for (const Typed& c : cases) {
        LocaleCharset charset(c.codeset);
        std::string input = c.input, utf8;
        charset.DecodeInput(input, utf8);
        EXPECT_EQ(utf8, c.utf8) << c.codeset;
        EXPECT_EQ(input, c.left) << c.codeset;
    }
    LocaleCharset euc("EUC-JP");
    std::string input = "\xA4", utf8;
    euc.DecodeInput(input, utf8);
    // Appended, not assigned: the first call left A4 in the string, and A4 A2 together make one
    // character.
    input += "\xA2";
    euc.DecodeInput(input, utf8);
    EXPECT_EQ(utf8, "\xE3\x81\x82") << "completed by the next read";
    input = "\xA4";
    utf8.clear();
    // The third argument says that no more bytes will follow, so the lone A4 is replaced by U+FFFD
    // and does not stay in the input.
    euc.DecodeInput(input, utf8, true);
    EXPECT_EQ(input, "") << "given up when nothing more comes";
    EXPECT_EQ(utf8, "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vd::terminal
