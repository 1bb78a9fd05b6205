// Editing one field: insert and overwrite, the cursor in left- and
// right-aligned fields, masks, key sets, ClearOnFirstKey and auto-advance.

#include <gtest/gtest.h>

#include "tests/editor/form/form_harness.h"

namespace vd::test {
namespace {

// Runs a small two-field form against a scripted terminal and checks how field 1 looks and behaves
// after a list of keys. TwoFields builds the form from a mask and Options, and each EditCase
// supplies these with a start value, keys and the expected result. The parameterized Editing test
// plays a case, adds a closing Esc and compares the last frame drawn before it. The suites below
// are tables of such cases. The two plain tests at the end look at the stored values instead,
// which the table cases do not check.
constexpr uint8_t kColumn = 10, kRow = 5;

struct Options {
    bool rightAligned = false;
    bool clearOnFirstKey = false;
    bool autoAdvance = false;
    // OnlyNul is the neutral value for both sets: cases that leave them alone can type anything
    // the mask takes.
    form::KeySet acceptSet = form::OnlyNul();
    form::KeySet refuseSet = form::OnlyNul();
};

// Text field 1 at (10, 5) with the given mask and options, text field 2
// below it; Tab and Down go from 1 to 2, a link of 0 leaves the form.
FormDefinition TwoFields(std::string mask, Options options) {
    // Mask and options are captured by value, because the returned definition runs later, inside
    // RunForm, when the arguments of TwoFields are gone.
    return [mask, options](form::FormEngine& e, FormVars& v) {
        e.Create_Fields(2);
        e.Set_Colours(14, 1, 7, 1, 11, 1);
        // A reference to the engine's defaults, so these assignments must come before field 1 is
        // added.
        form::FieldOptions& d = e.FieldDefaults();
        d.RightAligned = options.rightAligned;
        d.ClearOnFirstKey = options.clearOnFirstKey;
        d.AutoAdvance = options.autoAdvance;
        d.AcceptSet = options.acceptSet;
        d.RefuseSet = options.refuseSet;
        e.Add_Field(1, 0, 2, 0, 2, kColumn, kRow);
        e.Set_String_Field(1, v.texts[0], mask);
        // Puts the defaults back before field 2 is added, so the options under test apply to field
        // 1 alone.
        e.FieldDefaults() = form::FieldOptions();
        e.Add_Field(2, 1, 0, 1, 0, kColumn, kRow + 1);
        e.Set_String_Field(2, v.texts[1], "*****");
    };
}

struct EditCase {
    std::string name;
    std::string mask;
    Options options;
    std::string start;
    std::vector<Input> keys;  // Esc is added
    std::string shown;        // field 1, fill characters as '.'
    // Counts from 1 and includes the mask's literals: in ##/##/## the third digit is at 4. With 0
    // the cursor check is skipped, which LiteralsOnlyRefuseTyping also uses although its form
    // stays in field 1.
    int cursor;               // mask position of the cursor in field 1 (0: the form is in field 2)
    int beeps = 0;
    uint8_t current = 1;
};

// Lets a failing case print its name and keys. Apart from the last suite, which names its tests
// itself, this is where the case name shows up.
std::ostream& operator<<(std::ostream& out, const EditCase& c) { return out << c.name << " " << c.keys; }

// A typed full stop looks the same as a fill character afterwards: in the expected "-.5Ee." the
// first dot was typed and the last is fill.
std::string Dots(std::string text) {
    for (char& ch : text)
        if (ch == kFill) ch = '.';
    return text;
}

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, Field) {
    const EditCase& c = GetParam();
    FormRig rig;
    FormVars vars;
    vars.texts[0] = ShortString<255>(c.start);
    // The rig is declared outside so that its recorded frames can still be read once the form has
    // ended.
    const FormOutcome out = RunForm(TwoFields(c.mask, c.options), vars, Keys(c.keys, Plain(KeyEsc)), &rig);
    const ScriptTerminal::Frame& f = rig.terminal.Frames().back();  // waiting for the Esc
    // Screen columns count from 1 and string indexes from 0, hence the - 1. Only as many cells as
    // the mask is long are compared, so an eight-character mask covers columns 10 to 17.
    EXPECT_EQ(Dots(f.RowText(kRow).substr(kColumn - 1, c.mask.size())), c.shown);
    if (c.cursor > 0) {
        // Mask position 1 is column 10 itself, so position 7 is column 16.
        EXPECT_EQ(f.cursorColumn, kColumn - 1 + c.cursor);
        EXPECT_EQ(f.cursorRow, kRow);
    }
    EXPECT_EQ(out.beeps, c.beeps);
    EXPECT_EQ(out.current, c.current);
    // An unread key would mean that the form ended before the final Esc.
    EXPECT_EQ(out.keysLeft, 0);
}

// A field starts in insert mode, so a single kIns in a case switches it to overwriting.
const Input kLeft = Ext(KeyLeft), kRight = Ext(KeyRight), kHome = Ext(KeyHome), kEnd = Ext(KeyEnd), kIns = Ext(KeyIns),
            kDel = Ext(KeyDel), kBack = Plain(KeyBackspace);

Options RightAligned() {
    Options o;
    o.rightAligned = true;
    return o;
}

// The cursor cannot go past the last mask position, which decides what happens in a full field:
// inserting beeps, overwriting replaces the last character. In OverwriteAppendsAtTheEnd x lands on
// 4 and y on 5, then z replaces y without a beep, giving "abcxz". A one-position field replaces
// its character even in insert mode.
INSTANTIATE_TEST_SUITE_P(
    InsertAndOverwrite, Editing,
    ::testing::Values(EditCase{"FullFieldInsertBeeps", "***", {}, "abc", Typed("x"), "abc", 3, 1},
                      EditCase{"FullFieldOverwriteReplacesTheLast", "***", {}, "abc", Keys(kIns, Typed("x")), "abx", 3},
                      EditCase{"OnePositionInsertReplaces", "*", {}, "a", Typed("b"), "b", 1},
                      EditCase{"OnePositionOverwriteReplaces", "*", {}, "a", Keys(kIns, Typed("b")), "b", 1},
                      EditCase{"InsertInTheMiddle", "*****", {}, "abc", Keys(kLeft, kLeft, Typed("x")), "axbc.", 3},
                      EditCase{"OverwriteInTheMiddle", "*****", {}, "abc", Keys(kLeft, kIns, Typed("xy")), "abxy.", 5},
                      EditCase{"OverwriteAppendsAtTheEnd", "*****", {}, "abc", Keys(kIns, Typed("xyz")), "abcxz", 5,
                               0}));

// The start value holds no literals: "1231" is shown as 12/31/.. with the cursor on 7, the first
// free position. Moves jump over the slashes, so two Lefts go from 7 to 5 to 4. Moves, Backspace
// and Delete that have nothing to act on are silent.
INSTANTIATE_TEST_SUITE_P(
    LeftAligned, Editing,
    ::testing::Values(EditCase{"CursorAfterTheText", "##/##/##", {}, "1231", {}, "12/31/..", 7},
                      EditCase{"LeftSkipsLiterals", "##/##/##", {}, "1231", Keys(kLeft, kLeft), "12/31/..", 4},
                      EditCase{"LeftStopsAtTheFirst", "##/##/##", {}, "1231", Keys(kLeft, kLeft, kLeft, kLeft, kLeft),
                               "12/31/..", 1},
                      EditCase{"Home", "##/##/##", {}, "1231", Keys(kHome), "12/31/..", 1},
                      EditCase{"HomeThenRight", "##/##/##", {}, "1231", Keys(kHome, kRight, kRight), "12/31/..", 4},
                      EditCase{"RightStopsOnePastTheText", "*****", {}, "ab", Keys(kHome, kRight, kRight, kRight),
                               "ab...", 3},
                      EditCase{"RightStopsAtTheLastPosition", "***", {}, "abc", Keys(kRight), "abc", 3},
                      EditCase{"End", "##/##/##", {}, "1231", Keys(kHome, kEnd), "12/31/..", 7},
                      EditCase{"TypingFillsAcrossLiterals", "##/##/##", {}, "", Typed("123193"), "12/31/93", 8},
                      EditCase{"BackspaceOnTheFirstPosition", "*****", {}, "abc", Keys(kHome, kBack), "abc..", 1},
                      EditCase{"BackspaceAtTheEnd", "*****", {}, "abc", Keys(kBack), "ab...", 3},
                      EditCase{"DeleteAfterTheLast", "*****", {}, "abc", Keys(kDel), "abc..", 4},
                      EditCase{"DeleteUnderTheCursor", "*****", {}, "abc", Keys(kHome, kDel), "bc...", 1}));

// The cursor rests on the last character, not after it. An inserted character goes in behind the
// one under the cursor and pushes the text left: with the cursor on the 2 of "..123", typing 9
// gives ".1293" and the cursor stays on 4. Left may go one position in front of the text, to 2
// here, unless the field is full. Delete removes the character under the cursor, Backspace the one
// before it.
INSTANTIATE_TEST_SUITE_P(
    RightAlignedField, Editing,
    ::testing::Values(EditCase{"CursorOnTheLastCharacter", "#####", RightAligned(), "123", {}, "..123", 5},
                      EditCase{"Left", "#####", RightAligned(), "123", Keys(kLeft), "..123", 4},
                      EditCase{"LeftInFrontOfTheFirst", "#####", RightAligned(), "123", Keys(kLeft, kLeft, kLeft),
                               "..123", 2},
                      EditCase{"LeftNoFurther", "#####", RightAligned(), "123",
                               Keys(kLeft, kLeft, kLeft, kLeft, kLeft), "..123", 2},
                      EditCase{"InsertInFront", "#####", RightAligned(), "123", Keys(kLeft, kLeft, kLeft, Typed("9")),
                               ".9123", 2},
                      EditCase{"FullFieldLeftStopsOnTheFirst", "#####", RightAligned(), "12345",
                               Keys(kLeft, kLeft, kLeft, kLeft, kLeft, kLeft), "12345", 1},
                      EditCase{"FullFieldHome", "#####", RightAligned(), "12345", Keys(kHome), "12345", 1},
                      EditCase{"TypingPushesLeft", "#####", RightAligned(), "", Typed("12"), "...12", 5},
                      EditCase{"InsertInTheMiddle", "#####", RightAligned(), "123", Keys(kLeft, Typed("9")), ".1293", 4},
                      EditCase{"DeleteAtTheEnd", "#####", RightAligned(), "123", Keys(kDel), "...12", 5},
                      EditCase{"Backspace", "#####", RightAligned(), "123", Keys(kBack), "...13", 5},
                      EditCase{"BackspaceOnTheFirstDoesNothing", "#####", RightAligned(), "123",
                               Keys(kLeft, kLeft, kBack), "..123", 3},
                      EditCase{"OverwriteInFront", "#####", RightAligned(), "123",
                               Keys(kLeft, kLeft, kLeft, kIns, Typed("9")), ".9123", 2},
                      EditCase{"OverwriteInTheMiddle", "#####", RightAligned(), "123", Keys(kLeft, kIns, Typed("9")),
                               "..193", 5},
                      EditCase{"RightAndEnd", "#####", RightAligned(), "123", Keys(kLeft, kLeft, kRight), "..123", 4},
                      EditCase{"End", "#####", RightAligned(), "123", Keys(kLeft, kLeft, kEnd), "..123", 5}));

// A character the mask refuses beeps and is dropped, and the following ones are still taken:
// "x-.5Ee" beeps once for the x and keeps the other five.
INSTANTIATE_TEST_SUITE_P(
    Masks, Editing,
    ::testing::Values(EditCase{"BangMakesUpperCase", "!!!", {}, "", Typed("aB"), "AB.", 3},
                      EditCase{"HashTakesTheCharactersOfNumbers", "######", {}, "", Typed("x-.5Ee"), "-.5Ee.", 6, 1},
                      EditCase{"AtTakesLettersAndSomePunctuation", "@@@@@@", {}, "", Typed("\x81 ,1z\xE1"),
                               "\x81 ,z\xE1.", 6, 1},
                      EditCase{"AtRefusesDigits", "@@", {}, "", Typed("12"), "..", 1, 2},
                      EditCase{"LiteralsOnlyRefuseTyping", "--", {}, "", Typed("ab"), "--", 0, 2}));

Options Accepting(form::KeySet set) {
    Options o;
    o.acceptSet = set;
    return o;
}
Options Refusing(form::KeySet set) {
    Options o;
    o.refuseSet = set;
    return o;
}
Options ClearFirst() {
    Options o;
    o.clearOnFirstKey = true;
    return o;
}
Options Advancing() {
    Options o;
    o.autoAdvance = true;
    return o;
}

// ClearOnFirstKey is spent by a cursor move and armed again when the field is re-entered.
// Auto-advance depends on the first key: in a full field an accepted character moves on although
// it beeps for lack of room, while one the mask refuses stays. After earlier keys, even a refused
// character on the last position moves on. The case names become test names here, so they must be
// unique in this suite.
INSTANTIATE_TEST_SUITE_P(
    KeySetsAndOptions, Editing,
    ::testing::Values(
        // Keys outside AcceptSet beep, unless they are among AlwaysKeys.
        EditCase{"AcceptSet", "*****", Accepting(form::KeySetOf({'a', 'b'})), "", Typed("abc"), "ab...", 3, 1},
        EditCase{"AcceptSetHomeIsNotAnAlwaysKey", "*****", Accepting(form::KeySetOf({'a'})), "a",
                 Keys(kHome, kLeft), "a....", 1, 1},
        // RefuseSet refuses silently.
        EditCase{"RefuseSet", "*****", Refusing(form::KeySetOf({'x'})), "", Typed("axb"), "ab...", 3, 0},
        EditCase{"ClearOnFirstKey", "*****", ClearFirst(), "abc", Typed("xy"), "xy...", 3},
        EditCase{"ClearOnFirstKeyNotAfterAMove", "*****", ClearFirst(), "abc", Keys(kLeft, Typed("x")), "abxc.", 4},
        EditCase{"ClearOnFirstKeyAgainAfterReentering", "*****", ClearFirst(), "abc",
                 Keys(Ext(KeyDown), Ext(KeyUp), Typed("x")), "x....", 2},
        EditCase{"AutoAdvanceWhenTheLastPositionIsTyped", "**", Advancing(), "", Typed("ab"), "ab", 0, 0, 2},
        EditCase{"NoAutoAdvanceInOverwriteMode", "**", Advancing(), "", Keys(kIns, Typed("ab")), "ab", 2, 0, 1},
        EditCase{"AutoAdvanceOnAFullFieldsFirstAcceptedKey", "**", Advancing(), "ab", Typed("c"), "ab", 0, 1, 2},
        EditCase{"NoAutoAdvanceOnARefusedFirstKey", "##", Advancing(), "12", Typed("x"), "12", 2, 1, 1},
        EditCase{"AutoAdvanceOnARefusedLaterKey", "##", Advancing(), "12", Keys(kLeft, kRight, Typed("x")), "12", 0, 1,
                 2}),
    [](const ::testing::TestParamInfo<EditCase>& p) { return p.param.name; });

// The result is neither the old "abc" nor the typed "x": clearing writes the empty value to the
// variable, while the x is still only in the field when Esc ends the form.
TEST(ClearOnFirstKey, StoresTheEmptyValueAtOnce) {
    Options options;
    options.clearOnFirstKey = true;
    FormVars vars;
    vars.texts[0] = ShortString<255>("abc");
    const FormOutcome out = RunForm(TwoFields("*****", options), vars, Keys(Typed("x"), Plain(KeyEsc)));
    // Esc stores nothing, yet the clearing already did.
    EXPECT_EQ(out.vars.texts[0].text, "");
}

// Esc arrives when the form is already in field 2, so "abc" must have been stored by the advance
// itself.
TEST(AutoAdvance, StoresTheFilledField) {
    Options options;
    options.autoAdvance = true;
    const FormOutcome out = RunForm(TwoFields("***", options), FormVars{}, Keys(Typed("abc"), Plain(KeyEsc)));
    EXPECT_EQ(out.vars.texts[0].text, "abc");
    EXPECT_EQ(out.current, 2);
}

}  // namespace
}  // namespace vd::test
