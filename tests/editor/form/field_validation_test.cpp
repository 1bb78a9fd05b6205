// Leaving and accepting fields: the checks of each kind, the three prompts,
// Esc in a prompt, and what is stored.

#include <gtest/gtest.h>

#include <functional>

#include "tests/editor/form/form_harness.h"

namespace vd::test {
namespace {

constexpr uint8_t kColumn = 10, kRow = 5;

// As the prompts show a text: cut to 80 characters, centred with blanks.
std::string Centred(const std::string& text) {
    // At 80 characters or more there is nothing left to pad. Below that an odd blank goes to the
    // right: the invalid number text has 55 characters, so 12 blanks stand before it and 13 after.
    if (text.size() >= 80) return text.substr(0, 80);
    const size_t left = (80 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
}

// Takes the limits as text because they appear in the field's own format: "200" for a byte,
// "100.00" for a real with two decimals, "01/01/2000" for a date.
std::string Range(const std::string& low, const std::string& high) {
    return "Error value must be in the range " + low + " to " + high + " - press any key & correct";
}
const std::string kInvalidNumber = "Invalid number - press any key ... and make correction!";

// Field 1 under test at (10, 5); field 2, a text field, is where Tab goes.
struct Form {
    std::function<void(form::FormEngine&, FormVars&)> bind;  // binds field 1
    // Optional, and run on the engine's defaults before bind; an empty function leaves the
    // defaults as they are.
    std::function<void(form::FieldOptions&)> options = {};
};

FormDefinition Define(const Form& form) {
    // Captures the form by copy, so the definition stays usable after the caller's Form is gone.
    return [form](form::FormEngine& e, FormVars& v) {
        e.Create_Fields(2);
        // The third pair, 11 on 1, is the one the prompts appear in: 1 * 16 + 11 is the attribute
        // 0x1B that the test looks for.
        e.Set_Colours(14, 1, 7, 1, 11, 1);
        e.Add_Field(1, 0, 2, 0, 2, kColumn, kRow);
        e.Add_Message(1, 2, 24, "help of field 1");
        // Before bind, as the options have to be in the defaults by the time the Set call of field
        // 1 runs.
        if (form.options) form.options(e.FieldDefaults());
        form.bind(e, v);
        // Put back before field 2 is set up; otherwise AllowEmpty off, for one, would also apply
        // to the field that Tab leads to.
        e.FieldDefaults() = form::FieldOptions();
        e.Add_Field(2, 1, 0, 1, 0, kColumn, kRow + 1);
        e.Set_String_Field(2, v.texts[1], "*****");
    };
}

Form Byte(const char* mask, uint8_t min, uint8_t max) {
    // Captures by value, since the parameters are gone by the time the form is defined. The mask
    // is kept as a bare pointer, so pass a string literal.
    return {[=](form::FormEngine& e, FormVars& v) { e.Set_Byte_Field(1, v.bytes[0], mask, min, max); }};
}

// A case that brings up a prompt must also supply the key that answers it. Otherwise the Esc added
// at the end would answer the prompt and nothing would be left to end the form.
struct CheckCase {
    std::string name;
    Form form;
    FormVars start;
    std::vector<Input> keys;  // Esc is added
    std::string prompt;       // shown on row 24 at some point; empty: never a prompt
    // 2 means that Tab got through; 1 means that the field kept the cursor or that F10 ended the
    // form there.
    uint8_t current;          // where the form ends
    std::function<void(const FormVars&)> stored;
    int beeps;
    int keysLeft = 0;  // the Esc after a form that ended
};

// googletest prints the parameter through this operator, so a failure names the case and its keys.
std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.name << " " << c.keys; }

class Checks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Checks, Field) {
    const CheckCase& c = GetParam();
    FormRig rig;
    // The added Esc ends the form without checking or storing: ZeroCallers still has "0" in the
    // field at that point, yet the variable stays 10 and no second prompt or beep comes.
    const FormOutcome out = RunForm(Define(c.form), c.start, Keys(c.keys, Plain(KeyEsc)), &rig);
    if (!c.prompt.empty()) {
        // Searches all the recorded frames, because a key has already removed the prompt by the
        // time the form ends.
        const ScriptTerminal::Frame* shown = rig.terminal.FrameWithRow(24, Centred(c.prompt));
        // Has to be fatal, as the next line reads through the pointer.
        ASSERT_NE(shown, nullptr) << "prompt never shown; last row 24: " << rig.terminal.Frames().back().RowText(24);
        for (int column = 1; column <= 80; ++column) ASSERT_EQ(shown->AttrAt(column, 24), 0x1B) << column;
    } else {
        // Looks through each frame, not just the last, since a prompt that came and went would
        // otherwise pass unnoticed. The phrase is part of the range, number and date prompts
        // alike.
        for (const auto& frame : rig.terminal.Frames()) {
            const std::string row = frame.RowText(24);
            ASSERT_TRUE(row.find("press any key") == std::string::npos) << row;
        }
    }
    EXPECT_EQ(out.current, c.current);
    EXPECT_EQ(out.beeps, c.beeps);
    EXPECT_EQ(out.keysLeft, c.keysLeft);
    c.stored(out.vars);
}

FormVars Bytes(uint8_t b) {
    FormVars v;
    v.bytes[0] = b;
    return v;
}

// Gives the check as a function of its own, so the wanted value is copied and lives on inside the
// case.
auto StoredByte(uint8_t want) {
    return [want](const FormVars& v) { EXPECT_EQ(v.bytes[0], want); };
}

// Alt-D clears the variable along with the field, unlike Backspace. ThreeHundred starts at 10 and
// ends at 0 although 300 was never stored; ZeroCallers removes the digits with Backspace and keeps
// its 10.
const Input kTab = Plain(KeyTab), kBack = Plain(KeyBackspace), kEsc = Plain(KeyEsc), kClear = Ext(KeyAltD);

// A prompt costs one beep and a refused key one more, which gives the counts: HashMask has two
// refused letters, F10OnAnInvalidField a prompt and the rejected F10. EscReloads needs two Tabs,
// since the first is used up by the check and Esc brings back 10 for the second. "$F" is read as
// hexadecimal 15. F10 on a valid field stores 9 and ends the form, so the added Esc is left
// unread.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Checks,
    ::testing::Values(
        // 0 in the callers field: the range prompt; any key keeps 0 for correction.
        CheckCase{"ZeroCallers", Byte("***", 1, 200), Bytes(10), Keys(kBack, kBack, Typed("0"), kTab, Typed("x")),
                  Range("1", "200"), 1, StoredByte(10), 1},
        // Esc in the prompt puts back the stored number; leaving then works.
        CheckCase{"EscReloads", Byte("***", 1, 200), Bytes(10), Keys(kBack, kBack, Typed("0"), kTab, kEsc, kTab),
                  Range("1", "200"), 2, StoredByte(10), 1},
        CheckCase{"ThreeHundred", Byte("***", 1, 200), Bytes(10), Keys(kClear, Typed("300"), kTab, Typed(" ")),
                  Range("1", "200"), 1, StoredByte(0), 1},
        CheckCase{"EmptyIsZero", Byte("***", 1, 200), Bytes(10), Keys(kBack, kBack, kTab), "", 2, StoredByte(0), 0},
        CheckCase{"Sixteen", Byte("**", 0, 15), Bytes(7), Keys(kBack, Typed("16"), kTab, Typed("x")), Range("0", "15"),
                  1, StoredByte(7), 1},
        CheckCase{"Letters", Byte("**", 0, 15), Bytes(7), Keys(kBack, Typed("ab"), kTab, Typed("x")), kInvalidNumber, 1,
                  StoredByte(7), 1},
        CheckCase{"Hexadecimal", Byte("**", 0, 15), Bytes(7), Keys(kBack, Typed("$F"), kTab), "", 2, StoredByte(15), 0},
        CheckCase{"LeadingBlank", Byte("**", 0, 15), Bytes(7), Keys(kBack, Typed(" 5"), kTab), "", 2, StoredByte(5), 0},
        CheckCase{"TrailingBlank", Byte("**", 0, 15), Bytes(7), Keys(kBack, Typed("5 "), kTab, Typed("x")),
                  kInvalidNumber, 1, StoredByte(7), 1},
        // A # mask refuses letters as they are typed, with a beep each.
        CheckCase{"HashMask", Byte("###", 0, 0), Bytes(0), Keys(Typed("a1b"), kTab), "", 2, StoredByte(1), 2},
        // F10 on an invalid field: the prompt, then a beep for the key itself.
        CheckCase{"F10OnAnInvalidField", Byte("**", 0, 15), Bytes(7), Keys(kBack, Typed("99"), Ext(KeyF10), Typed("x")),
                  Range("0", "15"), 1, StoredByte(7), 2},
        CheckCase{"F10OnAValidField", Byte("**", 0, 15), Bytes(7), Keys(kBack, Typed("9"), Ext(KeyF10)), "", 1,
                  StoredByte(9), 0, 1}),
    [](const ::testing::TestParamInfo<CheckCase>& p) { return p.param.name; });

// The empty mask selects the default of five places, and 0 with 0 as limits opens the whole range,
// which the prompt then gives as 0 to 65535.
Form Word(uint16_t min, uint16_t max) {
    return {[=](form::FormEngine& e, FormVars& v) { e.Set_Word_Field(1, v.word, "", min, max); }};
}
Form Integer(int16_t min, int16_t max) {
    return {[=](form::FormEngine& e, FormVars& v) { e.Set_Integer_Field(1, v.integer, "", min, max); }};
}
// Called with 1 and 0, a maximum below the minimum, so that every 32-bit number is allowed,
// negative ones included.
Form Long(int32_t min, int32_t max) {
    return {[=](form::FormEngine& e, FormVars& v) { e.Set_Long_Field(1, v.longint, "", min, max); }};
}
// Uses options rather than bind for the setting, so that Define can undo it before field 2.
Form Text(bool allowEmpty) {
    return {[](form::FormEngine& e, FormVars& v) { e.Set_String_Field(1, v.texts[0], "*****"); },
            [=](form::FieldOptions& o) { o.AllowEmpty = allowEmpty; }};
}
// BlankZero decides what an empty field means once AllowEmpty is off. With it on, empty counts as
// 0 and fails the range from 1; with it off, empty is no number at all.
Form StrictByte(bool blankZero) {
    return {[](form::FormEngine& e, FormVars& v) { e.Set_Byte_Field(1, v.bytes[0], "***", 1, 200); },
            [=](form::FieldOptions& o) {
                o.AllowEmpty = false;
                o.BlankZero = blankZero;
            }};
}

// Numbers that are too large fail in two ways. 70000 does not fit a word but still gets the range
// prompt, while 2147483648, one above the largest long, is reported as an invalid number. An empty
// strict text field beeps without a prompt, so that case has no key to answer one.
INSTANTIATE_TEST_SUITE_P(
    OtherKinds, Checks,
    ::testing::Values(
        CheckCase{"WordAboveItsRange", Word(0, 0), {}, Keys(Typed("70000"), kTab, Typed("x")), Range("0", "65535"), 1,
                  [](const FormVars& v) { EXPECT_EQ(v.word, 0); }, 1},
        CheckCase{"WordTop", Word(0, 0), {}, Keys(Typed("65535"), kTab), "", 2,
                  [](const FormVars& v) { EXPECT_EQ(v.word, 65535); }, 0},
        CheckCase{"IntegerNegative", Integer(-100, 100), {}, Keys(Typed("-5"), kTab), "", 2,
                  [](const FormVars& v) { EXPECT_EQ(v.integer, -5); }, 0},
        CheckCase{"IntegerBelow", Integer(-100, 100), {}, Keys(Typed("-101"), kTab, Typed("x")), Range("-100", "100"),
                  1, [](const FormVars& v) { EXPECT_EQ(v.integer, 0); }, 1},
        CheckCase{"LongOutOf32Bits", Long(1, 0), {}, Keys(Typed("2147483648"), kTab, Typed("x")), kInvalidNumber, 1,
                  [](const FormVars& v) { EXPECT_EQ(v.longint, 0); }, 1},
        CheckCase{"LongSmallest", Long(1, 0), {}, Keys(Typed("-2147483648"), kTab), "", 2,
                  [](const FormVars& v) { EXPECT_EQ(v.longint, INT32_MIN); }, 0},
        // An empty text field with AllowEmpty off: a beep and no prompt.
        CheckCase{"TextEmptyNotAllowed", Text(false), {}, Keys(kTab), "", 1,
                  [](const FormVars& v) { EXPECT_EQ(v.texts[0].text, ""); }, 1},
        CheckCase{"TextEmptyAllowed", Text(true), {}, Keys(kTab), "", 2, [](const FormVars&) {}, 0},
        CheckCase{"EmptyByteCountsAsZero", StrictByte(true), {}, Keys(kTab, Typed("x")), Range("1", "200"), 1,
                  StoredByte(0), 1},
        CheckCase{"EmptyByteWithoutBlankZero", StrictByte(false), Bytes(5), Keys(kClear, kTab, Typed("x")), kInvalidNumber, 1,
                  StoredByte(0), 1}),
    [](const ::testing::TestParamInfo<CheckCase>& p) { return p.param.name; });

// The limits are 0 and 100 throughout; the decimals also shape how the prompt writes them, "0.00"
// and "100.00" for two. The cases that pass 255 use a mask without a point, so a point or exponent
// is typed by hand.
Form Real(const char* mask, bool rightAligned, uint8_t decimals) {
    return {[=](form::FormEngine& e, FormVars& v) { e.Set_Real_Field(1, v.real, mask, 0, 100, decimals); },
            [=](form::FieldOptions& o) { o.RightAligned = rightAligned; }};
}
// Leaves the mask empty, so the format number alone decides the order of day, month and year and
// the width of the year.
Form Date(uint8_t format, uint16_t min, uint16_t max) {
    return {[=](form::FormEngine& e, FormVars& v) { e.Set_Date_Field(1, v.date, "", format, min, max); }};
}
FormVars RealOf(double r) {
    FormVars v;
    v.real = r;
    return v;
}
FormVars DateOf(uint16_t d) {
    FormVars v;
    v.date = d;
    return v;
}

// RealAboveItsRange goes on from "350": typing 12 gives "35012", read as 350.12 and above 100. In
// DateLeapDay the year 00 is 2000, and 29 February is 36524 + 31 + 28 = 36583. 12311999 is day
// 36523, one below the minimum. The date cases end at 0 after Esc because Alt-D had already
// cleared the variable, so there is no older date to bring back.
INSTANTIATE_TEST_SUITE_P(
    RealsAndDates, Checks,
    ::testing::Values(
        // The mask's point is a literal: 3.5 shows as 3.50, typing 1 makes 35.01.
        CheckCase{"RealThroughTheMasksPoint", Real("###.##", true, 2), RealOf(3.5), Keys(Typed("1"), kTab), "", 2,
                  [](const FormVars& v) { EXPECT_DOUBLE_EQ(v.real, 35.01); }, 0},
        CheckCase{"RealAboveItsRange", Real("###.##", true, 2), RealOf(3.5), Keys(Typed("12"), kTab, Typed("x")),
                  Range("0.00", "100.00"), 1, [](const FormVars& v) { EXPECT_DOUBLE_EQ(v.real, 3.5); }, 1},
        CheckCase{"RealWithAnExponent", Real("########", false, 255), {}, Keys(Typed("1e1"), kTab), "", 2,
                  [](const FormVars& v) { EXPECT_DOUBLE_EQ(v.real, 10); }, 0},
        CheckCase{"RealTwoPoints", Real("########", false, 255), {}, Keys(Typed("1..2"), kTab, Typed("x")),
                  kInvalidNumber, 1, [](const FormVars& v) { EXPECT_DOUBLE_EQ(v.real, 0); }, 1},
        CheckCase{"DateLeapDay", Date(1, 0, 0), DateOf(34332), Keys(kClear, Typed("022900"), kTab), "", 2,
                  [](const FormVars& v) { EXPECT_EQ(v.date, 36583); }, 0},
        CheckCase{"DateThirtiethOfFebruary", Date(1, 0, 0), DateOf(34332), Keys(kClear, Typed("023093"), kTab, kEsc),
                  "Error format is MM/DD/YY  - press any key ... and make correction!", 1,
                  [](const FormVars& v) { EXPECT_EQ(v.date, 0); }, 1},
        CheckCase{"DateBeforeItsRange", Date(2, 36524, 0), DateOf(36524), Keys(kClear, Typed("12311999"), kTab, kEsc),
                  Range("01/01/2000", "12/31/2078"), 1, [](const FormVars& v) { EXPECT_EQ(v.date, 0); }, 1},
        CheckCase{"DateEmptyIsNoDate", Date(6, 0, 0), DateOf(34332), Keys(kClear, kTab), "", 2,
                  [](const FormVars& v) { EXPECT_EQ(v.date, 0); }, 0}),
    [](const ::testing::TestParamInfo<CheckCase>& p) { return p.param.name; });

TEST(Display, RealAndDateFieldsShowTheirValues) {
    FormRig rig;
    FormVars vars;
    vars.real = 3.5;
    vars.date = 34332;
    auto define = [](form::FormEngine& e, FormVars& v) {
        e.Create_Fields(2);
        e.FieldDefaults().RightAligned = true;
        e.Add_Field(1, 0, 0, 0, 0, 10, 5);
        e.Set_Real_Field(1, v.real, "###.##", 0, 100, 2);
        // Switched back between the two fields, as the defaults apply to whatever is set up next
        // and the date is to be left-aligned.
        e.FieldDefaults().RightAligned = false;
        e.Add_Field(2, 0, 0, 0, 0, 10, 6);
        e.Set_Date_Field(2, v.date, "", 6, 0, 0);
    };
    RunForm(define, vars, Keys(Plain(KeyEsc)), &rig);
    const ScriptTerminal::Frame& f = rig.terminal.Frames().back();
    // Text offsets count from 0, so column 10 is offset 9. "350" leaves two of the five places
    // free, and these show the fill in front of 3.50.
    EXPECT_EQ(f.RowText(5).substr(9, 6), std::string(2, kFill) + "3.50");
    EXPECT_EQ(f.RowText(6).substr(9, 10), "31/12/1993");
    // The slashes are on the screen only; Value holds the eight digits alone.
    EXPECT_EQ(rig.engine.Field(2).Value, "31121993");
}

TEST(Prompts, AfterThePromptTheHelpMessageIsBackAndTheCursorInTheField) {
    FormRig rig;
    FormVars vars = Bytes(7);
    // The x answers the prompt and must not reach the field. The closing Esc then acts on the
    // field, so the last frame shows the state after the prompt.
    RunForm(Define(Byte("**", 0, 15)), vars, Keys(kBack, Typed("99"), Ext(KeyDown), Typed("x"), kEsc), &rig);
    const ScriptTerminal::Frame& f = rig.terminal.Frames().back();
    EXPECT_EQ(f.RowText(24).substr(0, 17), " help of field 1 ");
    EXPECT_EQ(f.cursorRow, kRow);
    // "99" fills both places of the mask, so the cursor stays on the second one, column 11, and
    // not behind the field.
    EXPECT_EQ(f.cursorColumn, kColumn + 1);
    EXPECT_EQ(f.RowText(kRow).substr(kColumn - 1, 2), "99");
}

TEST(Prompts, RangeTextsAreCutTo80Characters) {
    FormRig rig;
    FormVars vars;
    // Queued beforehand because the prompt waits for a key before it returns.
    rig.terminal.Key('x');
    rig.engine.Create_Fields(1);
    form::FormView(rig.screen).Range_Prompt(rig.engine.Active(), std::string(100, '1'), "2");
    const auto& f = rig.terminal.Frames().back();
    // The fixed text takes 33 characters, which leaves room for 47 of the hundred digits; the
    // second limit and the instruction drop off the end.
    EXPECT_EQ(f.RowText(24), "Error value must be in the range " + std::string(47, '1'));
}

TEST(EraseAllEntries, AsksOnThePromptRowAndAnswersOnlyToY) {
    // Esc is among the answers to show that it counts as a no and does not end the form by itself;
    // the Esc after it does that.
    for (const uint8_t answer : {uint8_t{'y'}, uint8_t{'n'}, uint8_t{KeyEsc}}) {
        SCOPED_TRACE(answer);
        FormRig rig;
        FormVars vars;
        // All three variables start filled, so that a yes has to clear each of them and not just
        // the current field.
        vars.texts[0] = ShortString<255>("abc");
        vars.bytes[0] = 12;
        vars.bytes[1] = 3;
        const FormOutcome out =
            RunForm(DefineRing, vars, Keys(Ext(KeyDown), Ext(KeyAltE), Plain(answer), Plain(KeyEsc)), &rig);
        ASSERT_NE(rig.terminal.FrameWithRow(24, Centred("Erase all entries!  Are you sure? (Y/N)")), nullptr);
        const bool erased = answer == 'y';
        EXPECT_EQ(out.vars.texts[0].text, erased ? "" : "abc");
        EXPECT_EQ(out.vars.bytes[0], erased ? 0 : 12);
        EXPECT_EQ(out.vars.bytes[1], erased ? 0 : 3);
        // y makes field 1 current; the help message on the screen stays.
        EXPECT_EQ(out.current, erased ? 1 : 2);
        // The question itself accounts for the beep, whatever the answer.
        EXPECT_EQ(out.beeps, 1);
        const auto& f = rig.terminal.Frames().back();
        EXPECT_EQ(f.RowText(24).substr(0, 14), " Callers help ");
        // Field 1 is on row 3 and field 2 on row 4, so the cursor must have moved along with the
        // current field.
        EXPECT_EQ(f.cursorRow, erased ? 3 : 4);
    }
}

TEST(EraseAllEntries, TheOldHelpMessageGoesWhenTheNewFieldIsLeft) {
    FormRig rig;
    FormVars vars;
    // A pattern under the message row makes restoring visible: on a blank row a message wrongly
    // cleared with blanks would look the same as one properly put back.
    rig.screen.Video().WriteAt(1, 24, 2, 0, std::string(80, '#'));
    RunForm(DefineRing, vars, Keys(Ext(KeyDown), Ext(KeyAltE), Typed("y"), Ext(KeyDown), Plain(KeyEsc)), &rig);
    const auto& f = rig.terminal.Frames().back();
    // Down from field 1 leads to field 2 again, so its help stands in columns 2 to 13 with the
    // pattern intact on both sides: 1 + 12 + 67 = 80.
    EXPECT_EQ(f.RowText(24), "#Callers help" + std::string(67, '#'));
    // The screen's own cells hold the pattern again after the form, although the last recorded
    // frame still shows the message.
    EXPECT_EQ(rig.screen.Cells().RowText(24), std::string(80, '#'));
}

}  // namespace
}  // namespace vd::test
