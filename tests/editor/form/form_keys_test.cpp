// The key map of a running form, row by row, on the three-field ring form.

#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "tests/editor/form/form_harness.h"

namespace vd::test {
namespace {

using terminal::kLeftButton;
using terminal::kRightButton;

struct KeyCase {
    std::vector<Input> keys;
    uint8_t field;       // current field at the end
    uint8_t lastKey;
    int beeps;
    std::string shown;   // field 1 on the screen, fill characters as '.'
    std::string stored;  // the text variable of field 1
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.keys; }

std::string Dots(std::string text) {
    for (char& c : text)
        if (c == kFill) c = '.';
    return text;
}

FormVars StartVars() {
    FormVars vars;
    vars.texts[0] = ShortString<255>("abc");
    vars.bytes[0] = 10;
    vars.bytes[1] = 7;
    return vars;
}

class KeyMap : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMap, Row) {
    const KeyCase& c = GetParam();
    const FormOutcome out = RunForm(DefineRing, StartVars(), c.keys);
    EXPECT_EQ(out.current, c.field);
    EXPECT_EQ(out.lastKey, c.lastKey);
    EXPECT_EQ(out.beeps, c.beeps);
    EXPECT_EQ(Dots(out.Text(19, 3, 10)), c.shown);
    EXPECT_EQ(out.vars.texts[0].text, c.stored);
    EXPECT_EQ(out.keysLeft, 0);
}

const Input kEsc = Plain(KeyEsc);

INSTANTIATE_TEST_SUITE_P(
    Extended, KeyMap,
    ::testing::Values(
        // The right button leaves like Esc, without storing.
        KeyCase{Keys(Typed("x"), Click(kRightButton)), 1, KeyMouseRightButton, 0, "abcx......", "abc"},
        // Left button, mouse right, Ctrl-Right: the next link.
        KeyCase{Keys(Click(kLeftButton), kEsc), 2, KeyEsc, 0, "abc.......", "abc"},
        KeyCase{Keys(MouseMove(3, 0), kEsc), 2, KeyEsc, 0, "abc.......", "abc"},
        KeyCase{Keys(Ext(KeyCtrlRight), kEsc), 2, KeyEsc, 0, "abc.......", "abc"},
        // Mouse left, Ctrl-Left, Shift-Tab: the previous link.
        KeyCase{Keys(MouseMove(-1, 0), kEsc), 3, KeyEsc, 0, "abc.......", "abc"},
        KeyCase{Keys(Ext(KeyCtrlLeft), kEsc), 3, KeyEsc, 0, "abc.......", "abc"},
        KeyCase{Keys(Ext(KeyShiftTab), kEsc), 3, KeyEsc, 0, "abc.......", "abc"},
        // Mouse up and Up: the up link, which wraps to the last field.
        KeyCase{Keys(MouseMove(0, -1), kEsc), 3, KeyEsc, 0, "abc.......", "abc"},
        KeyCase{Keys(Ext(KeyUp), kEsc), 3, KeyEsc, 0, "abc.......", "abc"},
        // Mouse down and Down; two rows down is not yet a move.
        KeyCase{Keys(MouseMove(0, 3), kEsc), 2, KeyEsc, 0, "abc.......", "abc"},
        KeyCase{Keys(MouseMove(0, 2), kEsc), 1, KeyEsc, 0, "abc.......", "abc"},
        KeyCase{Keys(Ext(KeyDown), kEsc), 2, KeyEsc, 0, "abc.......", "abc"},
        // Leaving a field stores it.
        KeyCase{Keys(Typed("x"), Ext(KeyDown), kEsc), 2, KeyEsc, 0, "abcx......", "abcx"},
        // Del at the end does nothing; on a character deletes it.
        KeyCase{Keys(Ext(KeyDel), kEsc), 1, KeyEsc, 0, "abc.......", "abc"},
        KeyCase{Keys(Ext(KeyLeft), Ext(KeyDel), kEsc), 1, KeyEsc, 0, "ab........", "abc"},
        KeyCase{Keys(Ext(KeyHome), Ext(KeyDel), kEsc), 1, KeyEsc, 0, "bc........", "abc"},
        // Right stops one past the last character; Home and End.
        KeyCase{Keys(Ext(KeyRight), Typed("x"), kEsc), 1, KeyEsc, 0, "abcx......", "abc"},
        KeyCase{Keys(Ext(KeyHome), Typed("x"), kEsc), 1, KeyEsc, 0, "xabc......", "abc"},
        KeyCase{Keys(Ext(KeyHome), Ext(KeyEnd), Typed("x"), kEsc), 1, KeyEsc, 0, "abcx......", "abc"},
        // Alt-D empties the field and its variable at once.
        KeyCase{Keys(Ext(KeyAltD), kEsc), 1, KeyEsc, 0, "..........", ""},
        // Alt-E asks (with a beep) and erases only on y.
        KeyCase{Keys(Ext(KeyAltE), Typed("n"), kEsc), 1, KeyEsc, 1, "abc.......", "abc"},
        KeyCase{Keys(Ext(KeyAltE), Typed("y"), kEsc), 1, KeyEsc, 1, "..........", ""},
        KeyCase{Keys(Ext(KeyAltE), Typed("Y"), kEsc), 1, KeyEsc, 1, "..........", ""},
        // Ins: overwrite replaces the character under the cursor.
        KeyCase{Keys(Ext(KeyIns), Ext(KeyHome), Typed("x"), kEsc), 1, KeyEsc, 0, "xbc.......", "abc"},
        KeyCase{Keys(Ext(KeyIns), Typed("x"), kEsc), 1, KeyEsc, 0, "abcx......", "abc"},
        // Extended keys without a meaning beep.
        KeyCase{Keys(Ext(KeyPgUp), kEsc), 1, KeyEsc, 1, "abc.......", "abc"},
        KeyCase{Keys(Ext(KeyPgDn), kEsc), 1, KeyEsc, 1, "abc.......", "abc"},
        KeyCase{Keys(Ext(KeyF1), kEsc), 1, KeyEsc, 1, "abc.......", "abc"},
        KeyCase{Keys(Ext(KeyF9), kEsc), 1, KeyEsc, 1, "abc.......", "abc"},
        // F10 accepts: stores the current field and ends the form.
        KeyCase{Keys(Typed("x"), Ext(KeyF10)), 1, KeyF10, 0, "abcx......", "abcx"}));

INSTANTIATE_TEST_SUITE_P(
    Plain, KeyMap,
    ::testing::Values(
        // Esc leaves without storing the text being typed.
        KeyCase{Keys(Typed("x"), kEsc), 1, KeyEsc, 0, "abcx......", "abc"},
        KeyCase{Keys(Ext(KeyLeft), Plain(KeyBackspace), kEsc), 1, KeyEsc, 0, "ac........", "abc"},
        KeyCase{Keys(Plain(KeyTab), kEsc), 2, KeyEsc, 0, "abc.......", "abc"},
        KeyCase{Keys(Plain(KeyEnter), kEsc), 2, KeyEsc, 0, "abc.......", "abc"},
        // Control characters without a meaning are ignored silently.
        KeyCase{Keys(Plain(1), Plain(7), Plain(31), kEsc), 1, KeyEsc, 0, "abc.......", "abc"},
        // Characters 32-255 are typed; an Alt-numpad 200 is a character, not Up.
        KeyCase{Keys(Typed(" ~"), Plain(200), kEsc), 1, KeyEsc, 0, "abc ~\xC8....", "abc"},
        // A typed character with the code of F10 is just a character.
        KeyCase{Keys(Plain(196), Ext(KeyF10)), 1, KeyF10, 0, "abc\xC4......", "abc\xC4"}));

TEST(KeyMapEdges, CtrlBreakEndsTheProgramWithoutStoring) {
    FormRig rig;
    FormVars vars = StartVars();
    DefineRing(rig.engine, vars);
    rig.terminal.Play(Keys(Typed("x"), CtrlBreak()));
    try {
        rig.engine.Edit_Fields(1);
        FAIL() << "the form went on after Ctrl-Break";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 255);
    }
    EXPECT_EQ(vars.texts[0].text, "abc");
}

TEST(KeyMapEdges, EscAndRightButtonBeepWhenEscIsNotAllowed) {
    auto define = [](form::FormEngine& e, FormVars& vars) {
        DefineRing(e, vars);
        e.Active().EscAllowed = false;
    };
    const FormOutcome out = RunForm(define, StartVars(), Keys(Plain(KeyEsc), Click(kRightButton), Ext(KeyF10)));
    EXPECT_EQ(out.beeps, 2);
    EXPECT_EQ(out.lastKey, KeyF10);
    EXPECT_EQ(out.keysLeft, 0);
}

TEST(KeyMapEdges, InsertModeSetsTheCursorShapeAndStaysAcrossFields) {
    FormRig rig;
    FormVars vars = StartVars();
    DefineRing(rig.engine, vars);
    rig.terminal.Play(Keys(Ext(KeyIns), Ext(KeyDown), Plain(KeyEsc)));
    rig.engine.Edit_Fields(1);
    EXPECT_FALSE(rig.engine.Active().InsertMode);
    EXPECT_EQ(rig.screen.Cells().Cursor(), terminal::CursorShape::Block);

    FormRig again;
    DefineRing(again.engine, vars);
    again.terminal.Play(Keys(Plain(KeyEsc)));
    again.engine.Edit_Fields(1);
    EXPECT_EQ(again.screen.Cells().Cursor(), terminal::CursorShape::Underline);
}

}  // namespace
}  // namespace vd::test
