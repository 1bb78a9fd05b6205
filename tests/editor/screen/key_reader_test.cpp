/*
 * Checks how the key reader turns key presses and mouse input into one-byte codes with a flag for
 * extended keys. A test queues input on a headless terminal, pulls it out through Next, and
 * compares codes and recorded pauses. Input queued in one Arrive call is seen together, while
 * separate calls are taken in turn, so the grouping is part of each scenario. Many tests queue a
 * 'z' last: reading it next proves that the input before it was used up or ignored.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "editor/screen/screen.h"
#include "platform/program_exit.h"
#include "tests/support/headless_terminal.h"

namespace vd {
namespace {

using test::Effect;
using test::HeadlessTerminal;
using terminal::kLeftButton;
using terminal::kRightButton;
using terminal::PcKey;

class GetKeyTest : public ::testing::Test {
protected:
    // Options are a parameter so that a derived fixture can change the terminal before Start runs;
    // afterwards it would be too late for the start-up to see them.
    explicit GetKeyTest(HeadlessTerminal::Options options = {}) : terminal(options), screen(terminal) {
        screen.Start();
    }

    // The extended flag describes the key fetched last, so GetKey has to run before ExtendedKey is
    // asked.
    KeyCode Next() {
        const uint8_t code = keys.GetKey();
        return KeyCode{code, keys.ExtendedKey()};
    }

    // Counts over the whole test, not since the last call: two button codes make 2.
    int Pauses(unsigned ms) const {
        int n = 0;
        for (const Effect& e : terminal.Effects()) n += e == Effect::PauseOf(ms);
        return n;
    }

    // Members are built in this order. The screen takes the terminal and keys refers into the
    // screen, so neither may move ahead of what it uses.
    HeadlessTerminal terminal;
    Screen screen;
    KeyReader& keys = screen.Keyboard();
};

KeyCode Plain(uint8_t code) { return KeyCode{code, false}; }
KeyCode Extended(uint8_t code) { return KeyCode{code, true}; }

// The folding table, row by row: scan codes first..last give code
// s + offset; every other scan code is dropped.
struct FoldRow {
    int first, last, offset;
};
// An offset of 128 reaches 255 at scan code 127, the top of a byte, so 128 and up need the smaller
// offset: 128 + 6 = 134. Codes 143 to 146 are therefore reached twice, for example by 15 + 128 and
// 137 + 6.
constexpr FoldRow kFoldRows[] = {
    {15, 15, 128},  {16, 25, 128},  {30, 38, 128},  {44, 50, 128},  {59, 68, 128},  {71, 73, 128},
    {75, 75, 128},  {77, 77, 128},  {79, 127, 128}, {128, 140, 6},
};

std::optional<uint8_t> TableCode(int s) {
    for (const FoldRow& row : kFoldRows)
        if (s >= row.first && s <= row.last) return static_cast<uint8_t>(s + row.offset);
    // No value stands for a dropped key, which differs from a key with code 0.
    return std::nullopt;
}

TEST_F(GetKeyTest, EveryScanCodeFoldsAsTheTableSays) {
    int dropped = 0;
    for (int s = 0; s < 256; ++s) {
        terminal.ExtendedKey(static_cast<uint8_t>(s));
        // Gives Next something to return when the scan code is dropped, and shows that one scan
        // code never yields two keys.
        terminal.Key('z');
        SCOPED_TRACE(testing::Message() << "scan code " << s);
        if (const auto code = TableCode(s)) {
            EXPECT_EQ(Next(), Extended(*code));
            EXPECT_EQ(Next(), Plain('z'));
        } else {
            ++dropped;
            EXPECT_EQ(Next(), Plain('z')) << "an unknown scan code is swallowed";
        }
        EXPECT_EQ(FoldScanCode(static_cast<uint8_t>(s)), TableCode(s));
    }
    // The gaps between the rows: 0-14, 26-29, 39-43, 51-58, then 69, 70, 74, 76 and 78 together,
    // and 141-255.
    EXPECT_EQ(dropped, 15 + 4 + 5 + 8 + 5 + 115);
}

TEST_F(GetKeyTest, NamedKeys) {
    struct Case {
        PcKey key;
        KeyCode expected;
    };
    // The first two cases share code 200, since 72 + 128 = 200, and only the extended flag tells
    // Up from the typed character.
    const Case cases[] = {
        {PcKey::Scan(72), Extended(KeyUp)},       {PcKey::Char(200), Plain(200)},
        {PcKey::Scan(68), Extended(KeyF10)},      {PcKey::Scan(59), Extended(KeyF1)},
        {PcKey::Scan(71), Extended(KeyHome)},     {PcKey::Scan(79), Extended(KeyEnd)},
        {PcKey::Scan(73), Extended(KeyPgUp)},     {PcKey::Scan(81), Extended(KeyPgDn)},
        {PcKey::Scan(82), Extended(KeyIns)},      {PcKey::Scan(83), Extended(KeyDel)},
        {PcKey::Scan(80), Extended(KeyDown)},     {PcKey::Scan(75), Extended(KeyLeft)},
        {PcKey::Scan(77), Extended(KeyRight)},    {PcKey::Scan(15), Extended(KeyShiftTab)},
        {PcKey::Scan(115), Extended(KeyCtrlLeft)}, {PcKey::Scan(116), Extended(KeyCtrlRight)},
        {PcKey::Scan(18), Extended(KeyAltE)},     {PcKey::Scan(32), Extended(KeyAltD)},
        {PcKey::Scan(128), Extended(134)},        {PcKey::Scan(127), Extended(255)},
        {PcKey::Scan(132), Extended(138)},        {PcKey::Char(27), Plain(KeyEsc)},
        {PcKey::Char(13), Plain(KeyEnter)},       {PcKey::Char(9), Plain(KeyTab)},
        {PcKey::Char(8), Plain(KeyBackspace)},    {PcKey::Char(1), Plain(1)},
        {PcKey::Char(129), Plain(129)},           {PcKey::Char(255), Plain(255)},
    };
    // Everything is queued before the first read, so a key that gave too many or too few codes
    // would shift all later cases.
    for (const Case& c : cases) terminal.Arrive({c.key});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key);
        EXPECT_EQ(Next(), c.expected);
    }
}

TEST_F(GetKeyTest, DroppedKeyThenTheNextKeyComesFromTheKeyboardOnly) {
    terminal.ExtendedKey(3);  // Ctrl-2
    terminal.Arrive({terminal.PointerMove(0, -1), PcKey::Char('k')});
    EXPECT_EQ(Next(), Plain('k')) << "the mouse move arriving meanwhile is not looked at";
    // Had the skipped move still counted, this call would give KeyMouseUp before the 'n'.
    terminal.Key('n');
    EXPECT_EQ(Next(), Plain('n')) << "and the pointer was parked again";
}

TEST_F(GetKeyTest, MouseMovesFromTheParkedPosition) {
    struct Case {
        int columns, rows;
        std::optional<uint8_t> code;
    };
    // One step up or left is enough, but down and right need three. Rows are judged before
    // columns: {3, 3} gives down, while {-1, 2} gives left because two rows are too few to count.
    const Case cases[] = {
        {0, -1, KeyMouseUp},   {0, 1, std::nullopt},  {0, 2, std::nullopt},  {0, 3, KeyMouseDown},
        {-1, 0, KeyMouseLeft}, {1, 0, std::nullopt},  {2, 0, std::nullopt},  {3, 0, KeyMouseRight},
        {0, -5, KeyMouseUp},   {-9, 0, KeyMouseLeft}, {-1, -1, KeyMouseUp},  {3, 3, KeyMouseDown},
        {3, -1, KeyMouseUp},   {-1, 2, KeyMouseLeft}, {2, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "move " << c.columns << "," << c.rows);
        terminal.MouseMove(c.columns, c.rows);
        // Steps too small to count must not carry over: {0, 1} followed by {0, 2} would otherwise
        // add up to three rows and give KeyMouseDown.
        terminal.Key('z');
        if (c.code) {
            EXPECT_EQ(Next(), Extended(*c.code));
            EXPECT_EQ(Next(), Plain('z'));
        } else {
            EXPECT_EQ(Next(), Plain('z'));
        }
    }
}

TEST_F(GetKeyTest, MovesAddUpWithinOneCallOnly) {
    terminal.MouseMove(0, 1);
    terminal.MouseMove(0, 1);  // two rows down: still nothing
    terminal.MouseMove(0, 1);  // the third
    EXPECT_EQ(Next(), Extended(KeyMouseDown));
    // Two rows again stay below three, although the test has now moved five in total.
    terminal.MouseMove(0, 1);
    terminal.MouseMove(0, 1);
    terminal.Key('z');
    EXPECT_EQ(Next(), Plain('z')) << "each call measures from a newly parked pointer";
}

TEST_F(GetKeyTest, ButtonsGiveTheirCodesAfterA200msPause) {
    terminal.MousePress(kRightButton);
    EXPECT_EQ(Next(), Extended(KeyMouseRightButton));
    EXPECT_EQ(terminal.Effects(), std::vector<Effect>{Effect::PauseOf(200)});
    // The release is held back until the next pause. The second call thus still finds the button
    // down and returns its code, and the third finds it up and goes on to the key.
    terminal.ArriveDuringPause({terminal.ButtonEvent(kRightButton, false)});
    EXPECT_EQ(Next(), Extended(KeyMouseRightButton)) << "still down when the call began";
    terminal.Key('z');
    EXPECT_EQ(Next(), Plain('z')) << "released during the pause";
    EXPECT_EQ(Pauses(200), 2);
}

TEST_F(GetKeyTest, ClicksArrivingWholeAreNotLost) {
    // The button is up again by the end of each batch, so looking only at its final state would
    // miss the click.
    terminal.Arrive({terminal.ButtonEvent(kLeftButton, true), terminal.ButtonEvent(kLeftButton, false)});
    terminal.Arrive({terminal.ButtonEvent(kRightButton, true), terminal.ButtonEvent(kRightButton, false)});
    EXPECT_EQ(Next(), Extended(KeyMouseLeftButton));
    EXPECT_EQ(Next(), Extended(KeyMouseRightButton));
    terminal.Key('z');
    EXPECT_EQ(Next(), Plain('z'));
}

TEST_F(GetKeyTest, ClicksDuringThePauseAreSwallowed) {
    terminal.MousePress(kLeftButton);
    // Release, press and release end with the button up, so the extra click leaves neither a code
    // nor a held button behind.
    terminal.ArriveDuringPause({terminal.ButtonEvent(kLeftButton, false), terminal.ButtonEvent(kLeftButton, true),
                                terminal.ButtonEvent(kLeftButton, false)});
    EXPECT_EQ(Next(), Extended(KeyMouseLeftButton));
    terminal.Key('z');
    EXPECT_EQ(Next(), Plain('z'));
}

TEST_F(GetKeyTest, HoldingTheLeftButtonRepeats) {
    terminal.MousePress(kLeftButton);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Next(), Extended(KeyMouseLeftButton));
    EXPECT_EQ(Pauses(200), 4);
    EXPECT_EQ(terminal.ReadsWithWait(), 1) << "a held button needs no new input";
    // Without this release the held button would keep repeating ahead of the 'z'.
    terminal.ArriveDuringPause({terminal.ButtonEvent(kLeftButton, false)});
    EXPECT_EQ(Next(), Extended(KeyMouseLeftButton));
    terminal.Key('z');
    EXPECT_EQ(Next(), Plain('z'));
}

TEST_F(GetKeyTest, BothButtonsGiveNothing) {
    // Both presses share one batch so that they are found down together; the key then gets through
    // although both are still held.
    terminal.Arrive({terminal.ButtonEvent(kLeftButton, true), terminal.ButtonEvent(kRightButton, true)});
    terminal.Key('z');
    EXPECT_EQ(Next(), Plain('z'));
    EXPECT_EQ(Pauses(200), 0);
}

TEST_F(GetKeyTest, MovementBeatsAButtonInTheSamePoll) {
    // The button still costs its pause even though its code is not the one returned.
    terminal.Arrive({terminal.PointerMove(0, -1), terminal.ButtonEvent(kLeftButton, true)});
    EXPECT_EQ(Next(), Extended(KeyMouseUp));
    EXPECT_EQ(Pauses(200), 1) << "the button's pause comes first";
}

TEST_F(GetKeyTest, MouseCodeWinsOverAWaitingKey) {
    // The key is first in the batch, yet the mouse is looked at before it.
    terminal.Arrive({PcKey::Char('k'), terminal.PointerMove(0, -1)});
    EXPECT_EQ(Next(), Extended(KeyMouseUp));
    EXPECT_EQ(Next(), Plain('k')) << "the key stayed waiting";
}

// Each input here is its own arrival, so a later mouse move does not overtake the 'a' as it would
// within one batch.
TEST_F(GetKeyTest, KeyAndEventsInTheOrderTheyArrive) {
    terminal.Key('a');
    terminal.MouseMove(0, -1);
    terminal.ExtendedKey(72);
    terminal.MousePress(kRightButton);
    EXPECT_EQ(Next(), Plain('a'));
    EXPECT_EQ(Next(), Extended(KeyMouseUp));
    EXPECT_EQ(Next(), Extended(KeyUp));
    EXPECT_EQ(Next(), Extended(KeyMouseRightButton));
}

TEST_F(GetKeyTest, ExtendedKeyKeepsItsValueUntilTheNextKey) {
    terminal.ExtendedKey(72);
    terminal.Key('a');
    keys.GetKey();
    EXPECT_TRUE(keys.ExtendedKey());
    // Asked twice because reading the flag must not clear it.
    EXPECT_TRUE(keys.ExtendedKey());
    keys.GetKey();
    EXPECT_FALSE(keys.ExtendedKey());
}

TEST_F(GetKeyTest, CtrlBreakEndsWith255AndDropsWaitingKeys) {
    // The 'a' is ahead of the break, but GetKey must throw instead of returning it.
    terminal.Arrive({PcKey::Char('a'), terminal::BreakEvent{}});
    try {
        keys.GetKey();
        FAIL() << "GetKey returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 255);
        EXPECT_EQ(exit.text, "^C\n");
    }
}

TEST_F(GetKeyTest, PromptKeyTakesAMouseCodeToo) {
    terminal.MousePress(kRightButton);
    // Starts at 0, so the code checked below can only have been written by PromptKey.
    uint8_t key = 0;
    screen.Video().PromptKey(1, 24, 11, 1, "Error", key);
    EXPECT_EQ(key, KeyMouseRightButton);
    EXPECT_TRUE(keys.ExtendedKey());
}

class GetKeyWithoutMouse : public GetKeyTest {
protected:
    GetKeyWithoutMouse() : GetKeyTest(HeadlessTerminal::Options{.colour = true, .mouse = false}) {}
};

TEST_F(GetKeyWithoutMouse, KeyboardOnly) {
    EXPECT_FALSE(keys.MouseInstalled());
    EXPECT_EQ(keys.ColumnThreshold(), 0);
    EXPECT_EQ(keys.RowThreshold(), 0);
    // With a mouse this batch would give KeyMouseUp after a pause; here it must leave no code and
    // no effect.
    terminal.Arrive({terminal.PointerMove(0, -5), terminal.ButtonEvent(kLeftButton, true)});
    terminal.Key('k');
    EXPECT_EQ(Next(), Plain('k'));
    EXPECT_TRUE(terminal.Effects().empty());
}

TEST_F(GetKeyTest, MouseDetectedWhereTheTerminalReportsIt) {
    EXPECT_TRUE(keys.MouseInstalled());
    EXPECT_EQ(keys.ColumnThreshold(), 1);
    EXPECT_EQ(keys.RowThreshold(), 1);
}

TEST(KeyNames, ForMessagesAndTheKeyTestTool) {
    struct Case {
        KeyCode key;
        const char* name;
    };
    // The flag chooses the name: extended 200 is Up, plain 200 is a character. Alt-8 and Alt-9 lie
    // on either side of the offset change, 127 + 128 = 255 and 128 + 6 = 134. An extended code
    // without a name shows its scan code, 141 - 128 = 13.
    const Case cases[] = {
        {Extended(KeyUp), "Up"},          {Extended(KeyF10), "F10"},          {Extended(KeyAltE), "Alt-E"},
        {Extended(KeyAltD), "Alt-D"},     {Extended(144), "Alt-Q"},           {Extended(178), "Alt-M"},
        {Extended(212), "Shift-F1"},      {Extended(231), "Ctrl-F10"},        {Extended(241), "Alt-F10"},
        {Extended(248), "Alt-1"},         {Extended(255), "Alt-8"},           {Extended(134), "Alt-9"},
        {Extended(135), "Alt-0"},         {Extended(KeyMouseUp), "Mouse up"}, {Extended(KeyShiftTab), "Shift-Tab"},
        {Extended(KeyCtrlRight), "Ctrl-Right"}, {Extended(139), "F11"},  {Extended(140), "F12"},
        {Extended(141), "scan code 13"},  {Plain(KeyEsc), "Esc"},
        {Plain(1), "Ctrl-A"},             {Plain('a'), "'a'"},                {Plain(200), "character 200"},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyName(c.key), c.name) << c.key;
}

}  // namespace
}  // namespace vd
