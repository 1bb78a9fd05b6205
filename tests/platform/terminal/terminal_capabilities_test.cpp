// The terminal's capabilities alone, read from the terminfo entries of
// terminals the editor meets.

#include "platform/terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/terminal/key_decoder.h"

namespace vd::terminal {
namespace {

// Looks for the exact pair, so a sequence that is listed but stands for another key does not
// count.
bool HasKey(const TerminalCapabilities& caps, const std::string& sequence, PcKey key) {
    return std::find(caps.keys.begin(), caps.keys.end(), std::pair{sequence, key}) != caps.keys.end();
}

TEST(TerminalCapabilities, AnXtermOfManyColours) {
    const auto caps = ReadTerminfo("xterm-256color");
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->cup, "\x1b[%i%p1%d;%p2%dH");
    // The 1 is spelled out because it is the argument put into a parameterised string; the Linux
    // console's own ich1, below, has no digit.
    EXPECT_EQ(caps->ich1, "\x1b[1@") << "from the entry's ich with 1";
    EXPECT_EQ(caps->dch1, "\x1b[P");
    EXPECT_EQ(caps->colours, 16) << "colours beyond the PC's 16 are not used";
    EXPECT_TRUE(caps->AlternateScreen());
    EXPECT_TRUE(caps->mouse);
    EXPECT_TRUE(caps->cursorStyles);
    EXPECT_FALSE(caps->skipLastCell);
    EXPECT_EQ(caps->bel, "\a");
    EXPECT_TRUE(HasKey(*caps, "\x1bOA", PcKey::Scan(scan::kUp)));
    // F1 to F10 have consecutive scan codes, so kF1 + 9 is F10; F11 does not follow on and needs
    // its own constant.
    EXPECT_TRUE(HasKey(*caps, "\x1b[21~", PcKey::Scan(scan::kF1 + 9)));
    EXPECT_TRUE(HasKey(*caps, "\x1b[23~", PcKey::Scan(scan::kF11)));
    // An empty sequence is a prefix of any input, so a key without a sequence must not be in the
    // list.
    EXPECT_TRUE(std::none_of(caps->keys.begin(), caps->keys.end(), [](const auto& k) { return k.first.empty(); }));
}

TEST(TerminalCapabilities, AVt100WithoutPaddingColoursOrAnAlternateScreen) {
    const auto caps = ReadTerminfo("vt100");
    ASSERT_TRUE(caps);
    // In terminfo $<50> asks for a delay of 50 milliseconds; sent as it is, it would show up as
    // text.
    EXPECT_EQ(caps->clear, "\x1b[H\x1b[J") << "the entry's $<50> is left out";
    EXPECT_EQ(caps->cup, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(caps->cuf1, "\x1b[C");
    EXPECT_TRUE(caps->ich1.empty());
    EXPECT_TRUE(caps->dch1.empty());
    EXPECT_EQ(caps->colours, 0);
    EXPECT_FALSE(caps->AlternateScreen());
    EXPECT_FALSE(caps->mouse);
    EXPECT_FALSE(caps->cursorStyles);
    EXPECT_EQ(caps->width, 80);
    EXPECT_EQ(caps->height, 24);
}

TEST(TerminalCapabilities, TheLinuxConsole) {
    const auto caps = ReadTerminfo("linux");
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->colours, 8);
    EXPECT_EQ(caps->ich1, "\x1b[@");
    EXPECT_FALSE(caps->AlternateScreen());
    EXPECT_FALSE(caps->cursorStyles);
}

TEST(TerminalCapabilities, UnknownAndDumbTerminals) {
    EXPECT_FALSE(ReadTerminfo("no-such-terminal"));
    EXPECT_FALSE(ReadTerminfo(""));
    // A known terminal that can do little still gives a result, with empty strings for what it
    // lacks; only an unknown name gives none.
    const auto dumb = ReadTerminfo("dumb");
    ASSERT_TRUE(dumb);
    EXPECT_TRUE(dumb->cup.empty());
    EXPECT_TRUE(dumb->clear.empty());
}

TEST(TerminalCapabilities, ExpandFillsInTheArguments) {
    // %i adds one to both arguments, so row 4 and column 9, counted from zero, go out as 5 and 10.
    // Without it, as in the next case, 12 stays 12.
    EXPECT_EQ(Expand("\x1b[%i%p1%d;%p2%dH", 4, 9), "\x1b[5;10H");
    EXPECT_EQ(Expand("\x1b[%p1%dC", 12), "\x1b[12C");
    EXPECT_EQ(Expand("", 1), "");
}

}  // namespace
}  // namespace vd::terminal
