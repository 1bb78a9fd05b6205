/*
 * Exercises MouseDriver with hand-made events, then PcServices on top of a HeadlessTerminal that
 * plays back scripted input and records what is shown and sounded. Input comes in batches: ReadKey
 * and WaitForInput take the next batch when they have to wait, while KeyPressed looks just at what
 * has already arrived. From a batch, keys queue up for ReadKey and mouse events go to the driver's
 * state. Which events share a batch therefore decides what counts as waiting, and the tests on
 * breaks and tones depend on it.
 */
#include "platform/terminal/pc_services.h"

#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "platform/terminal/mouse_driver.h"
#include "tests/support/headless_terminal.h"

namespace vd::terminal {
namespace {

using test::Effect;
using test::HeadlessTerminal;
using test::ScriptExhausted;

MouseEvent At(MouseAction action, uint8_t button, int column, int row) { return MouseEvent{action, button, column, row}; }
// The button passed here has no effect on a move: the states checked after moves still show no
// button held.
MouseEvent MoveTo(int column, int row) { return At(MouseAction::Move, kLeftButton, column, row); }

TEST(MouseDriver, MovesAreMeasuredFromWhereThePositionWasSet) {
    MouseDriver driver(std::pair{10, 10});
    driver.SetPosition(319, 103);
    EXPECT_EQ(driver.State(), (MouseDriver::Status{0, 319, 103}));
    // A character cell is 8 units each way, so one row up from the starting row 10 takes y from
    // 103 to 95.
    driver.Apply(MoveTo(10, 9));
    EXPECT_EQ(driver.State(), (MouseDriver::Status{0, 319, 95}));
    driver.Apply(MoveTo(13, 12));
    EXPECT_EQ(driver.State(), (MouseDriver::Status{0, 343, 119}));
    // Setting the position again takes the terminal's pointer as it is now.
    driver.SetPosition(100, 50);
    // The base is now (13, 12), the last reported cell, so this is one column left: 100 - 8 = 92,
    // with y unchanged.
    driver.Apply(MoveTo(12, 12));
    EXPECT_EQ(driver.State(), (MouseDriver::Status{0, 92, 50}));
}

TEST(MouseDriver, FirstReportOnlyFixesWhereTheTerminalPointerIs) {
    MouseDriver driver;
    driver.SetPosition(319, 103);
    // With no starting cell given, this report has nothing to be measured against and becomes the
    // base. The next one, a column further, adds 8: 319 + 8 = 327.
    driver.Apply(MoveTo(70, 2));
    EXPECT_EQ(driver.State(), (MouseDriver::Status{0, 319, 103}));
    driver.Apply(MoveTo(71, 2));
    EXPECT_EQ(driver.State(), (MouseDriver::Status{0, 327, 103}));
}

TEST(MouseDriver, PositionStaysOnTheScreen) {
    MouseDriver driver(std::pair{40, 12});
    driver.SetPosition(7, 7);
    // Ten cells left and ten up would give 7 - 80 = -73 on both axes, which is held at 0. The
    // upper limits are 639 and 199, and they apply to a set position as well as to a move.
    driver.Apply(MoveTo(30, 2));
    EXPECT_EQ(driver.State(), (MouseDriver::Status{0, 0, 0}));
    driver.SetPosition(700, 300);
    EXPECT_EQ(driver.State(), (MouseDriver::Status{0, 639, 199}));
    driver.Apply(MoveTo(79, 24));
    EXPECT_EQ(driver.State(), (MouseDriver::Status{0, 639, 199}));
}

TEST(MouseDriver, ButtonsAndPressCounts) {
    MouseDriver driver(std::pair{0, 0});
    driver.Apply(At(MouseAction::Press, kLeftButton, 0, 0));
    // Buttons are bits: left 1, right 2, middle 4, so left and right together read as 3.
    // PressCount takes an index instead: 0, 1 and 2 in the same order.
    EXPECT_EQ(driver.State().buttons, 1);
    driver.Apply(At(MouseAction::Press, kRightButton, 0, 0));
    EXPECT_EQ(driver.State().buttons, 3);
    driver.Apply(At(MouseAction::Release, kLeftButton, 0, 0));
    EXPECT_EQ(driver.State().buttons, 2);
    driver.Apply(At(MouseAction::Press, kLeftButton, 0, 0));
    EXPECT_EQ(driver.PressCount(0), 2);
    EXPECT_EQ(driver.PressCount(0), 0) << "a query clears the count";
    EXPECT_EQ(driver.PressCount(1), 1);
    // An index with no button behind it counts as no presses.
    EXPECT_EQ(driver.PressCount(7), 0);
    // A release that does not say which button was let go clears them all.
    driver.Apply(At(MouseAction::Release, kAnyButton, 0, 0));
    EXPECT_EQ(driver.State().buttons, 0);
    driver.Apply(At(MouseAction::Press, kMiddleButton, 0, 0));
    EXPECT_EQ(driver.State().buttons, 4);
    // Reset puts the pointer in the middle, lets go of the held middle button and drops its
    // uncounted press.
    driver.Reset();
    EXPECT_EQ(driver.State(), (MouseDriver::Status{0, 320, 100}));
    EXPECT_EQ(driver.PressCount(2), 0);
}

TEST(MouseDriver, APressShowsInTheNextStateEvenWhenAlreadyReleased) {
    MouseDriver driver(std::pair{0, 0});
    driver.Apply(At(MouseAction::Press, kRightButton, 0, 0));
    driver.Apply(At(MouseAction::Release, kRightButton, 0, 0));
    // A program that polls would miss a click falling between two polls, so the press is held
    // until one State call has reported it. The press count is kept apart from this and still
    // reads 1 afterwards.
    EXPECT_EQ(driver.State().buttons, 2);
    EXPECT_EQ(driver.State().buttons, 0);
    EXPECT_EQ(driver.PressCount(1), 1);
}

TEST(PcServices, ExtendedKeyIsZeroThenScanCode) {
    HeadlessTerminal terminal;
    PcServices services(terminal);
    terminal.ExtendedKey(72);
    terminal.Key('a');
    EXPECT_EQ(services.ReadKey(), 0);
    EXPECT_TRUE(services.KeyPressed()) << "the scan code is still to be read";
    EXPECT_EQ(services.ReadKey(), 72);
    // The 'a' is a batch of its own, and no call has waited for it yet.
    EXPECT_FALSE(services.KeyPressed()) << "the test never takes input that has not arrived";
    EXPECT_EQ(services.ReadKey(), 'a');
    EXPECT_EQ(terminal.ArrivalsLeft(), 0u);
}

TEST(PcServices, ShowsTheScreenBeforeBlockingAndPausing) {
    HeadlessTerminal terminal;
    PcServices services(terminal);
    CellGrid cells;
    cells.Put(1, 1, {'X', 7});
    // The lambda holds the grid by reference, so the 'Y' put in later is seen without setting the
    // source again.
    services.SetScreenSource([&cells] { return ScreenView{cells, 3, 4, CursorShape::Block}; });
    terminal.Key('a');
    // Polling neither takes the 'a' nor draws the screen; the draw comes with the ReadKey that has
    // to wait.
    EXPECT_TRUE(!services.KeyPressed());
    EXPECT_EQ(terminal.ShowCount(), 0);
    EXPECT_EQ(services.ReadKey(), 'a');
    EXPECT_EQ(terminal.ShowCount(), 1);
    EXPECT_EQ(terminal.CharAt(1, 1), 'X');
    EXPECT_EQ(terminal.CursorColumn(), 3);
    EXPECT_EQ(terminal.CursorRow(), 4);
    EXPECT_EQ(terminal.Cursor(), CursorShape::Block);
    cells.Put(1, 1, {'Y', 7});
    services.Delay(1000);
    EXPECT_EQ(terminal.CharAt(1, 1), 'Y');
    services.Sound(750);
    services.NoSound();
    EXPECT_EQ(terminal.Effects(), (std::vector<Effect>{Effect::PauseOf(1000), Effect::SoundOf(750), Effect::Silence()}));
}

TEST(PcServices, BreakDropsWaitingKeysAndEndsWith255) {
    HeadlessTerminal terminal;
    PcServices services(terminal);
    terminal.Arrive({PcKey::Char('a'), PcKey::Char('b'), BreakEvent{}});
    terminal.Key('c');
    services.WaitForInput();
    // True although 'a' and 'b' are dropped: the pending break counts as input, so a program that
    // polls first still goes on to the ReadKey that throws.
    EXPECT_TRUE(services.KeyPressed());
    try {
        services.ReadKey();
        FAIL() << "no ProgramExit";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 255);
        EXPECT_EQ(exit.text, "^C\n");
    }
    // The break is reported once. After the throw the services can be used again, and the next
    // read takes the 'c' batch.
    EXPECT_FALSE(services.KeyPressed()) << "keys waiting before the break are gone";
    EXPECT_EQ(services.ReadKey(), 'c');
}

TEST(PcServices, BreakArrivingWhileReadingEndsTheRead) {
    HeadlessTerminal terminal;
    PcServices services(terminal);
    terminal.Break();
    EXPECT_THROW(services.ReadKey(), ProgramExit);
}

TEST(PcServices, WithoutMouseReportsTheDriverIsAbsent) {
    HeadlessTerminal terminal(HeadlessTerminal::Options{.colour = false, .mouse = false});
    PcServices services(terminal);
    EXPECT_EQ(services.MouseReset(), 0);
    EXPECT_EQ(services.VideoMode(), 7);
    // The script delivers a button press even though the terminal has no mouse. ReadKey passes
    // over it to the key, and neither the state nor the count changes.
    terminal.Arrive({terminal.ButtonEvent(kLeftButton, true), PcKey::Char('k')});
    EXPECT_EQ(services.ReadKey(), 'k');
    EXPECT_EQ(services.MouseState(), MouseDriver::Status{});
    EXPECT_EQ(services.MousePressCount(0), 0);
}

TEST(PcServices, MouseDriverOverTheTerminal) {
    HeadlessTerminal terminal;
    PcServices services(terminal);
    EXPECT_NE(services.MouseReset(), 0);
    EXPECT_EQ(services.VideoMode(), 3);
    services.MouseSetPosition(319, 103);
    // Two columns right and one row up from (319, 103) gives 319 + 16 = 335 and 103 - 8 = 95; the
    // right button adds bit 2.
    terminal.Arrive({terminal.PointerMove(2, -1), terminal.ButtonEvent(kRightButton, true)});
    services.WaitForInput();
    EXPECT_EQ(services.MouseState(), (MouseDriver::Status{2, 335, 95}));
    EXPECT_EQ(services.MousePressCount(1), 1);
    EXPECT_EQ(services.MousePressCount(1), 0);
}

TEST(HeadlessTerminal, WaitingPastTheScriptIsAnError) {
    HeadlessTerminal terminal;
    PcServices services(terminal);
    // An exhausted script throws instead of blocking, so a test that reads too much fails and does
    // not hang.
    EXPECT_THROW(services.ReadKey(), ScriptExhausted);
}

// A paste into a full field: every refused character beeps, as the form
// does (tone, 150 ms, silence), but only the first rings the bell and only
// the last, with nothing more waiting, takes its time.
TEST(PcServicesTone, OneBellForABurstOfInputAndNoPauseWhileInputWaits) {
    HeadlessTerminal terminal;
    PcServices services(terminal);
    const auto beep = [&] {
        services.Sound(750);
        services.Delay(150);
        services.NoSound();
    };
    terminal.Arrive({PcKey::Char('a'), PcKey::Char('b'), PcKey::Char('c')});
    // A separate batch, so it does not count as waiting while 'c' beeps.
    terminal.Key('d');
    for (uint8_t expected : {'a', 'b', 'c'}) {
        ASSERT_EQ(services.ReadKey(), expected);
        beep();
    }
    // By key: 'a' gives tone and silence, 'b' silence alone, 'c' the 150 ms pause and silence. The
    // pauses of 'a' and 'b' are skipped because a key is still waiting behind each.
    EXPECT_EQ(terminal.Effects(), (std::vector<Effect>{Effect::SoundOf(750), Effect::Silence(), Effect::Silence(),
                                                       Effect::PauseOf(150), Effect::Silence()}));
    // Waiting for the next key ends the burst: its beep rings again.
    ASSERT_EQ(services.ReadKey(), 'd');
    beep();
    EXPECT_EQ(terminal.SoundCount(), 2);
    EXPECT_EQ(terminal.Effects().back(), Effect::Silence());
    // A pause without a tone is kept whatever is waiting.
    terminal.ArriveDuringPause({PcKey::Char('e')});
    services.Delay(200);
    // 'e' arrived during the first pause and is still unread, yet this pause is kept because
    // NoSound has ended the tone.
    services.Delay(100);
    EXPECT_EQ(terminal.Effects().back(), Effect::PauseOf(100));
}

// A typed character the PC cannot have gives no key but the bell, once in
// a burst as the tones.
TEST(PcServicesTone, AForeignCharacterRingsTheBellAndGivesNoKey) {
    HeadlessTerminal terminal;
    PcServices services(terminal);
    terminal.Arrive({ForeignCharacter{}, PcKey::Char('a'), ForeignCharacter{}});
    terminal.Arrive({ForeignCharacter{}});
    terminal.Key('b');
    EXPECT_EQ(services.ReadKey(), 'a');
    EXPECT_EQ(terminal.Effects(), (std::vector<Effect>{Effect::SoundOf(750), Effect::Silence()}));
    // The batch holding just a foreign character rings and yields nothing, so the same ReadKey
    // goes on waiting until 'b' arrives. That makes two bells for three foreign characters, one
    // for each batch that held any.
    EXPECT_EQ(services.ReadKey(), 'b') << "the second burst held no key";
    EXPECT_EQ(terminal.SoundCount(), 2);
    EXPECT_EQ(terminal.ArrivalsLeft(), 0u);
}

}  // namespace
}  // namespace vd::terminal
