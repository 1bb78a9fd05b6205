/*
 * Checks how text from other systems is made fit to show: CleanForeignText strips codes and
 * controls, converts to UTF-8 and limits the length, and CharsetOfKludge picks the character set
 * from a message's kludge text.
 */
#include "interbbs/foreign_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vd {
namespace {

// The raw bytes are in the given charset; shown is the expected result, in UTF-8.
struct Case {
    const char* name;
    std::string raw;
    MessageCharset charset;
    std::string shown;
};

// Taking something out may join a new code, which has to go too: "||0707Bob" loses its inner |07,
// leaving "|07Bob", and then "Bob". Broken UTF-8 costs only the bad bytes, so the r after \xc3
// stays. Some literals are split because a hex escape would swallow a following digit or a letter
// from a to f.
TEST(CleanForeignText, TakesOutCodesAndControlsOfEveryKind) {
    const Case cases[] = {
        {"plain", "Bob Smith", MessageCharset::Cp437, "Bob Smith"},
        {"pipe colours", "|15Bob |07Smith|00", MessageCharset::Cp437, "Bob Smith"},
        {"a pipe that is text", "AC|DC | 7", MessageCharset::Cp437, "AC|DC | 7"},
        {"pipes joined by taking one out", "||0707Bob", MessageCharset::Cp437, "Bob"},
        {"a pipe joined by taking a control out", "|0\x02" "7Bob", MessageCharset::Cp437, "Bob"},
        {"Ctrl-A codes", "\x01h\x01" "cBob\x01n", MessageCharset::Cp437, "Bob"},
        {"ANSI colour and cursor", "\x1b[1;31mBob\x1b[0m\x1b[2J\x1b[10;1H", MessageCharset::Cp437, "Bob"},
        {"a lone escape", "Bob\x1b" "c\x1b", MessageCharset::Cp437, "Bob"},
        {"bell, backspace, DEL", "B\x07o\x08" "b\x7f", MessageCharset::Cp437, "Bob"},
        {"tabs and line ends are blanks", "Bob\t\r\nSmith", MessageCharset::Cp437, "Bob Smith"},
        {"blanks folded and trimmed", "   Bob    Smith  ", MessageCharset::Cp437, "Bob Smith"},
        {"CP437 letters", "Z\x81rich", MessageCharset::Cp437, "Z\u00fcrich"},
        {"UTF-8 as it is", "Z\u00fcrich \u2603", MessageCharset::Utf8, "Z\u00fcrich \u2603"},
        {"broken UTF-8 dropped", "Z\xc3rich\xff", MessageCharset::Utf8, "Zrich"},
        {"C1 controls in UTF-8", "Bob\u009b2J\u0085", MessageCharset::Utf8, "Bob2J"},
        {"overlong UTF-8", "B\xc0\xafob", MessageCharset::Utf8, "Bob"},
        {"Latin-1", "Z\xfcrich", MessageCharset::Latin1, "Z\u00fcrich"},
        {"C1 in Latin-1", "Bob\x9b" "2J", MessageCharset::Latin1, "Bob2J"},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanForeignText(c.raw, c.charset), c.shown) << c.name;
}

TEST(CleanForeignText, KeepsAtMostTheCharactersAskedFor) {
    EXPECT_EQ(CleanForeignText("abcdefghij", MessageCharset::Cp437, 4), "abcd");
    // The limit counts characters, not bytes: two of these letters take four bytes.
    EXPECT_EQ(CleanForeignText("\u00fc\u00fc\u00fc", MessageCharset::Utf8, 2), "\u00fc\u00fc");
    // The first three characters are "ab" and a blank, and the result must not end in that blank.
    EXPECT_EQ(CleanForeignText("ab cd", MessageCharset::Cp437, 3), "ab");
    // The last pipe and 07 go as a colour code. The other 99,999 pipes are plain text, which the
    // default limit cuts to 60.
    EXPECT_EQ(CleanForeignText(std::string(100000, '|') + "07", MessageCharset::Cp437).size(), 60u);
}

// The name decides, in either letter case, and IBMPC is another name for CP437.
TEST(CharsetOfKludge, NamesTheSetsWeRead) {
    EXPECT_EQ(CharsetOfKludge("UTF-8 4"), MessageCharset::Utf8);
    EXPECT_EQ(CharsetOfKludge("utf-8 4"), MessageCharset::Utf8);
    EXPECT_EQ(CharsetOfKludge("LATIN-1 2"), MessageCharset::Latin1);
    EXPECT_EQ(CharsetOfKludge("CP437 2"), MessageCharset::Cp437);
    EXPECT_EQ(CharsetOfKludge("IBMPC 2"), MessageCharset::Cp437);
}

}  // namespace
}  // namespace vd
