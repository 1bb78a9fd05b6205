// Defining forms: every error the engine reports, and the definitions it
// takes as they come.

#include <gtest/gtest.h>

#include <functional>

#include "platform/program_exit.h"
#include "tests/editor/form/form_harness.h"

namespace vd::test {
namespace {

using form::FieldTable;
using form::FormEngine;
using form::FormHeap;
using form::InputField;

// One way of getting an error out of the engine. The test calls define and then Edit_Fields(1)
// itself, so a case may fail while the form is being defined or, with hooks and keys, while it
// runs. The name also becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
struct ErrorCase {
    std::string name;
    std::function<void(FormEngine&, FormVars&)> define;
    // The message as it stands on the screen. The exit text is the same with a line end added.
    std::string text;
    std::vector<Input> keys = {};  // for errors raised while the form runs
    // Unlimited unless a case is about memory, which keeps error 2 out of the other cases.
    size_t heapLimit = FormHeap::kUnlimited;
};

// Lets GoogleTest print the case by name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.name; }

// Gives the engine a table but no fields. Without the table, Add_Field, for one, ends in error 14
// instead of error 3.
void OneTable(FormEngine& e) {
    e.Create_Tables(1);
    e.Activate_Table(1);
}

// A placed, bound and described ring of three fields.
void Ring(FormEngine& e, FormVars& vars) { DefineRing(e, vars); }

class DefinitionError : public ::testing::TestWithParam<ErrorCase> {};

// The engine's exit arrives here as a ProgramExit exception. The rig outlives it, so the screen
// and the keyboard can still be examined afterwards.
TEST_P(DefinitionError, ShowsItsTextOnRow12WaitsForAKeyAndExitsWith10) {
    const ErrorCase& c = GetParam();
    FormRig rig({}, FormHeap(c.heapLimit));
    FormVars vars;
    rig.terminal.Play(c.keys);
    rig.terminal.Key('z');  // the key that the message waits for
    // Counted after 'z' is queued, so that the check below can take off one arrival for each
    // scripted key and one for 'z'.
    const size_t arrivals = rig.terminal.ArrivalsLeft();
    try {
        c.define(rig.engine, vars);
        // Reached only if the definition raised nothing. The hook cases get their error here, and
        // so does Edit_FieldsWithoutTables, whose definition is empty.
        rig.engine.Edit_Fields(1);
        FAIL() << "no error";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 10);
        EXPECT_EQ(exit.text, c.text + "\n");
    }
    const ScreenCells& cells = rig.screen.Cells();
    // Only as many characters as the message has are compared; the rest of row 12 is left open.
    EXPECT_EQ(cells.RowText(12).substr(0, c.text.size()), c.text);
    // 0x70 is foreground 0 on background 7, black on light grey. Screen columns count from 1, and
    // ASSERT stops at the first wrong cell.
    for (int column = 1; column <= static_cast<int>(c.text.size()); ++column)
        ASSERT_EQ(cells.AttrAt(column, 12), 0x70) << "column " << column;
    // It waited until a key was there and left that key unread.
    EXPECT_EQ(rig.terminal.ArrivalsLeft(), arrivals - c.keys.size() - 1);
    // The wait took 'z' in from the terminal, but it is still pending for whoever reads the next
    // key.
    EXPECT_TRUE(rig.screen.Services().KeyPressed());
}

// Expected when a table exists but Create_Fields has not been called, whether the next step is
// Add_Field, Add_Message, a binding or Edit_Fields.
const std::string kNoFields = "Error 3 : Field operation not allowed before before Create_Fields";
// Expected when there is no table. Two of its cases do call Create_Tables, but with a count that
// makes none.
const std::string kNoTables = "Error 14 : call Create_Tables or Create_Fields first";

// The two heap cases work out their limits from the record sizes. The first is one byte short of a
// FieldTable. The second has room for a table, three InputFields and 100 bytes, and its message
// reports those 100 bytes against one more InputField, so the case holds only while an InputField
// is larger than 100 bytes.
INSTANTIATE_TEST_SUITE_P(
    Codes, DefinitionError,
    ::testing::Values(
        ErrorCase{"Create_Fields_46", [](FormEngine& e, FormVars&) { e.Create_Fields(46); },
                  "Error 1: Invalid value of 46 in Create_Fields with a MaxInputFields of 45"},
        ErrorCase{"Create_Fields_0", [](FormEngine& e, FormVars&) { e.Create_Fields(0); },
                  "Error 1: Invalid value of 0 in Create_Fields with a MaxInputFields of 45"},
        ErrorCase{"HeapTooSmallForATable", [](FormEngine& e, FormVars&) { e.Create_Tables(1); },
                  "Error 2 : Insufficient Memory on Heap. Available " + std::to_string(sizeof(FieldTable) - 1) +
                      ". Required " + std::to_string(sizeof(FieldTable)),
                  {}, sizeof(FieldTable) - 1},
        ErrorCase{"HeapTooSmallForTheFields", [](FormEngine& e, FormVars&) { e.Create_Fields(3); },
                  "Error 2 : Insufficient Memory on Heap. Available 100. Required " +
                      std::to_string(sizeof(InputField)),
                  {}, sizeof(FieldTable) + 3 * sizeof(InputField) + 100},
        ErrorCase{"Add_FieldBeforeCreate_Fields",
                  [](FormEngine& e, FormVars&) {
                      OneTable(e);
                      // Column 1 and row 1 are valid and the links are 0, so the missing fields
                      // are the only reason for an error.
                      e.Add_Field(1, 0, 0, 0, 0, 1, 1);
                  },
                  kNoFields},
        ErrorCase{"Add_MessageBeforeCreate_Fields",
                  [](FormEngine& e, FormVars&) {
                      OneTable(e);
                      e.Add_Message(1, 1, 1, "help");
                  },
                  kNoFields},
        ErrorCase{"BindingBeforeCreate_Fields",
                  [](FormEngine& e, FormVars& v) {
                      OneTable(e);
                      e.Set_Byte_Field(1, v.bytes[0], "**", 0, 15);
                  },
                  kNoFields},
        ErrorCase{"Edit_FieldsOnATableWithoutFields", [](FormEngine& e, FormVars&) { OneTable(e); }, kNoFields},
        ErrorCase{"FieldIdAboveFieldCount",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Fields(3);
                      e.Add_Field(4, 0, 0, 0, 0, 1, 1);
                  },
                  "Error 4 : Field ID: 4 out of range"},
        ErrorCase{"FieldIdZero",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Fields(3);
                      // Field IDs start at 1, so 0 is refused just like an ID above the field
                      // count.
                      e.Add_Message(0, 1, 1, "help");
                  },
                  "Error 4 : Field ID: 0 out of range"},
        ErrorCase{"EnterHookNamesAFieldAboveFieldCount",
                  [](FormEngine& e, FormVars& v) {
                      Ring(e, v);
                      // The hook changes the field through its reference parameter. It runs on
                      // entering the form, before any key is read, so this case needs no script.
                      e.Active().EnterHook = [](uint8_t& f, uint8_t&) { f = 7; };
                  },
                  "Error 5 : cannot change fields, invalid target field ID: 7"},
        ErrorCase{"EnterHookNamesField0",
                  [](FormEngine& e, FormVars& v) {
                      Ring(e, v);
                      // A target of 0 does not mean staying on the field; it is an error like 7.
                      e.Active().EnterHook = [](uint8_t& f, uint8_t&) { f = 0; };
                  },
                  "Error 5 : cannot change fields, invalid target field ID: 0"},
        ErrorCase{"LeaveHookNamesAFieldAboveFieldCount",
                  [](FormEngine& e, FormVars& v) {
                      Ring(e, v);
                      // The script needs Tab because this hook runs when a field is being left.
                      // The 9 takes the place of the field that would have been entered next.
                      e.Active().LeaveHook = [](uint8_t& next, uint8_t&) { next = 9; };
                  },
                  "Error 5 : cannot change fields, invalid target field ID: 9", {Plain(KeyTab)}},
        ErrorCase{"KeyHookNamesAFieldAboveFieldCount",
                  [](FormEngine& e, FormVars& v) {
                      Ring(e, v);
                      // The field is the second parameter here, not the first as in the other two
                      // hooks. 4 is just above the ring's three fields.
                      e.Active().KeyHook = [](uint8_t&, uint8_t& f, uint8_t&) { f = 4; };
                  },
                  "Error 5 : cannot change fields, invalid target field ID: 4", {Plain('a')}},
        ErrorCase{"Add_FieldColumn0",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Fields(3);
                      // The last two arguments are column and row. Row 5 is valid, so column 0
                      // alone causes the error.
                      e.Add_Field(2, 0, 0, 0, 0, 0, 5);
                  },
                  "Error 6 : Invalid X or Y value defined in Add_Field ID: 2"},
        ErrorCase{"Add_FieldColumn81",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Fields(3);
                      e.Add_Field(3, 0, 0, 0, 0, 81, 5);
                  },
                  "Error 6 : Invalid X or Y value defined in Add_Field ID: 3"},
        ErrorCase{"Add_FieldRowBelowTheScreen",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Fields(3);
                      // The screen has 25 rows, so 26 is the first row below it.
                      e.Add_Field(1, 0, 0, 0, 0, 1, 26);
                  },
                  "Error 6 : Invalid X or Y value defined in Add_Field ID: 1"},
        ErrorCase{"AFieldNeverPlaced",
                  [](FormEngine& e, FormVars& v) {
                      e.Create_Fields(2);
                      e.Add_Field(1, 0, 0, 0, 0, 1, 1);
                      // Field 2 is bound but never placed. The message still names Add_Field with
                      // ID 2, although Add_Field was called only for field 1.
                      e.Set_Byte_Field(2, v.bytes[0], "**", 0, 15);
                  },
                  "Error 6 : Invalid X or Y value defined in Add_Field ID: 2"},
        ErrorCase{"Add_MessageRow26",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Fields(3);
                      // Field 2 has not been placed either, but the bad row decides the result:
                      // error 9, not error 7.
                      e.Add_Message(2, 1, 26, "help");
                  },
                  "Error 9 : Invalid X or Y coordinate defined in Add_Message ID: 2"},
        ErrorCase{"Add_MessageRow0",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Fields(3);
                      // Row 0 is refused, whereas column 0 is a valid message column that asks for
                      // centring.
                      e.Add_Message(1, 1, 0, "help");
                  },
                  "Error 9 : Invalid X or Y coordinate defined in Add_Message ID: 1"},
        ErrorCase{"Add_MessageColumn81",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Fields(3);
                      e.Add_Message(3, 81, 24, "help");
                  },
                  "Error 9 : Invalid X or Y coordinate defined in Add_Message ID: 3"},
        ErrorCase{"Activate_TableBeforeCreate_Tables", [](FormEngine& e, FormVars&) { e.Activate_Table(1); },
                  "Error 12 : Use Create_Tables before Activate_Table"},
        ErrorCase{"Activate_TableAboveTableCount",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Tables(2);
                      e.Activate_Table(3);
                  },
                  "Error 13 : Cannot Activate_Table - Table outside range"},
        ErrorCase{"Activate_Table0",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Tables(2);
                      // Table numbers start at 1, as field IDs do.
                      e.Activate_Table(0);
                  },
                  "Error 13 : Cannot Activate_Table - Table outside range"},
        ErrorCase{"Add_FieldWithoutTables", [](FormEngine& e, FormVars&) { e.Add_Field(1, 0, 0, 0, 0, 1, 1); },
                  kNoTables},
        ErrorCase{"Set_ColoursWithoutTables", [](FormEngine& e, FormVars&) { e.Set_Colours(1, 2, 3, 4, 5, 6); },
                  kNoTables},
        ErrorCase{"Show_All_FieldsWithoutTables", [](FormEngine& e, FormVars&) { e.Show_All_Fields(); }, kNoTables},
        ErrorCase{"Edit_FieldsWithoutTables", [](FormEngine&, FormVars&) {}, kNoTables},
        ErrorCase{"Create_Tables0MakesNoTable",
                  [](FormEngine& e, FormVars&) {
                      e.Create_Tables(0);
                      // On a fresh engine Create_Fields makes a table of its own. After
                      // Create_Tables(0) the case ends in error 14 instead.
                      e.Create_Fields(1);
                  },
                  kNoTables},
        ErrorCase{"Create_Tables11MakesNoTable",
                  [](FormEngine& e, FormVars&) {
                      // A count of 11 has the same result as 0: there is no table for Set_Colours
                      // to work on.
                      e.Create_Tables(11);
                      e.Set_Colours(1, 2, 3, 4, 5, 6);
                  },
                  kNoTables}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return p.param.name; });

// 45 is the largest count Create_Fields takes, since 46 gives error 1. The new table is active at
// once, without a call of Activate_Table.
TEST(Definition, Create_FieldsWithoutTablesMakesOneTable) {
    FormRig rig;
    rig.engine.Create_Fields(45);
    EXPECT_TRUE(rig.engine.TablesCreated());
    EXPECT_EQ(rig.engine.TableCount(), 1);
    EXPECT_EQ(rig.engine.Active().FieldCount, 45);
    EXPECT_TRUE(rig.engine.Active().FieldsCreated);
}

TEST(Definition, TablesStartWithTheirInitialValues) {
    FormRig rig;
    rig.engine.Create_Tables(2);
    // Looking at table 2 shows that the values are set in more than the first table.
    rig.engine.Activate_Table(2);
    const FieldTable& t = rig.engine.Active();
    EXPECT_EQ(rig.engine.ActiveTable(), 2);
    EXPECT_EQ(t.ActiveForeground, 15);
    EXPECT_EQ(t.ActiveBackground, 1);
    EXPECT_EQ(t.InactiveForeground, 1);
    EXPECT_EQ(t.InactiveBackground, 7);
    EXPECT_EQ(t.MessageForeground, 14);
    EXPECT_EQ(t.MessageBackground, 4);
    // The count is 45 before any field exists, so it cannot tell whether Create_Fields has run.
    // FieldsCreated does that.
    EXPECT_EQ(t.FieldCount, 45);
    EXPECT_EQ(t.Current, 1);
    EXPECT_TRUE(t.EscAllowed && t.BeepOn && t.InsertMode);
    EXPECT_FALSE(t.FieldsCreated || t.Displayed);
    // The cast is needed where char is signed, since 250 would then read as -6.
    EXPECT_EQ(static_cast<uint8_t>(t.FillChar), 250);
    EXPECT_EQ(t.PromptRow, 24);
    EXPECT_EQ(t.AcceptKey, KeyF10);
}

// The arguments after the ID are the up, down, previous and next links, then column and row. Each
// link is judged by itself, and one above the field count is passed over without an error.
TEST(Definition, AddFieldKeepsALinkAboveFieldCountAsItWas) {
    FormRig rig;
    FormEngine& e = rig.engine;
    e.Create_Fields(3);
    e.Add_Field(1, 3, 2, 3, 2, 19, 3);
    // With three fields, 4 and 200 are too high, so the up and previous links keep the 3 from the
    // first call. The 1 and the 0 are stored, as are the new column and row.
    e.Add_Field(1, 4, 1, 200, 0, 20, 4);
    const InputField& f = e.Field(1);
    EXPECT_EQ(f.UpLink, 3);
    EXPECT_EQ(f.DownLink, 1);
    EXPECT_EQ(f.PrevLink, 3);
    EXPECT_EQ(f.NextLink, 0);
    EXPECT_EQ(f.Column, 20);
    EXPECT_EQ(f.Row, 4);
}

// Guards against tables or counts in static storage, which would make one engine's definition show
// up in the other.
TEST(Definition, TwoEnginesAreIndependent) {
    FormRig a, b;
    FormVars va, vb;
    DefineRing(a.engine, va);
    EXPECT_FALSE(b.engine.TablesCreated());
    b.engine.Create_Fields(5);
    EXPECT_EQ(a.engine.Active().FieldCount, 3);
    EXPECT_EQ(b.engine.Active().FieldCount, 5);
}

// Binding.

TEST(Binding, ByteLimitsAndTheDefaultMask) {
    struct Case {
        uint8_t min, max;
        const char* mask;
        int32_t wantMin, wantMax;
        const char* wantMask;
    };
    // A maximum of 0, or one below the minimum, becomes 255: 20..10 turns into 20..255. Equal
    // limits above 0 stand, as 5..5 shows. The last row also expects the default mask, whose three
    // places are enough for 255.
    const Case cases[] = {
        {1, 200, "***", 1, 200, "***"}, {0, 0, "**", 0, 255, "**"},   {20, 10, "**", 20, 255, "**"},
        {30, 0, "**", 30, 255, "**"},   {5, 5, "", 5, 5, "###"},
    };
    for (const Case& c : cases) {
        // A uint8_t would be printed as a character, hence the conversion to int.
        SCOPED_TRACE(testing::Message() << int{c.min} << ".." << int{c.max} << " mask '" << c.mask << "'");
        FormRig rig;
        // The binding keeps the address of this variable, so it must live as long as the field is
        // used.
        uint8_t var = 0;
        rig.engine.Create_Fields(1);
        rig.engine.Set_Byte_Field(1, var, c.mask, c.min, c.max);
        const InputField& f = rig.engine.Field(1);
        // std::get throws if the variant holds another alternative, so the test stops here first.
        ASSERT_TRUE(std::holds_alternative<form::ByteBinding>(f.Bound));
        const form::ByteBinding& bound = std::get<form::ByteBinding>(f.Bound);
        EXPECT_EQ(bound.variable, &var);
        EXPECT_EQ(bound.minimum, c.wantMin);
        EXPECT_EQ(bound.maximum, c.wantMax);
        EXPECT_EQ(f.Mask, c.wantMask);
        EXPECT_EQ(f.Capacity, std::string(c.wantMask).size());
    }
}

// Options are copied from the defaults once, but the mask is replaced by each binding: the
// capacity goes from 5 to 3 while both options stay set.
TEST(Binding, FirstBindingTakesTheDefaultsAndLaterOnesKeepThem) {
    FormRig rig;
    FormEngine& e = rig.engine;
    std::string text = "abc";
    e.Create_Fields(1);
    e.FieldDefaults().RightAligned = true;
    e.FieldDefaults().AutoAdvance = true;
    e.Set_String_Field(1, text, 255, "*****");
    // If the second binding copied the defaults again, this false would reach the field and the
    // RightAligned check would fail.
    e.FieldDefaults().RightAligned = false;
    e.Set_String_Field(1, text, 255, "***");
    const InputField& f = e.Field(1);
    EXPECT_TRUE(f.Prepared);
    EXPECT_TRUE(f.Options.RightAligned);
    EXPECT_TRUE(f.Options.AutoAdvance);
    EXPECT_EQ(f.Capacity, 3);
    EXPECT_EQ(f.CursorIndex, 3);  // right aligned: on the last character
}

TEST(Binding, ATextFieldTakesTheFirst80CharactersOfItsVariable) {
    FormRig rig;
    // Ten characters more than the mask, or one screen row, has room for.
    ShortString<255> text(std::string(90, 'x') );
    rig.engine.Create_Fields(1);
    rig.engine.Set_String_Field(1, text, std::string(80, '*'));
    EXPECT_EQ(rig.engine.Field(1).Value, std::string(80, 'x'));
}

// The runs of fill characters are as long as the masks: 10, 3 and 2. A byte of 0 shows as blank
// whether it lies within the limits, as in field 3, or below them, as in field 2.
TEST(Display, EmptyFieldsShowFillCharactersAndZeroIsBlank) {
    FormVars vars;  // text empty, bytes 0
    const FormOutcome out = RunForm(DefineRing, vars, Keys(Plain(KeyEsc)));
    EXPECT_EQ(out.Text(19, 3, 10), std::string(10, kFill));
    EXPECT_EQ(out.Text(19, 4, 3), std::string(3, kFill));
    EXPECT_EQ(out.Text(19, 5, 2), std::string(2, kFill));
    EXPECT_EQ(out.cells.cursorColumn, 19);
    EXPECT_EQ(out.cells.cursorRow, 3);
}

TEST(Display, FieldsInTheirColoursAndTheMessageOnItsRow) {
    FormRig rig;
    FormVars vars;
    vars.bytes[0] = 12;
    // The rig is passed in so that its frames outlive the run. The outcome's cells would show the
    // screen after the form ended, with the message gone.
    RunForm(DefineRing, vars, Keys(Ext(KeyDown), Plain(KeyEsc)), &rig);
    // As shown while the form waited for Esc.
    const ScriptTerminal::Frame& f = rig.terminal.Frames().back();
    EXPECT_EQ(f.AttrAt(19, 3), 0x17);  // inactive: light grey on blue
    EXPECT_EQ(f.AttrAt(19, 4), 0x1E);  // active: yellow on blue
    // String index 18 is screen column 19, where the field starts.
    EXPECT_EQ(f.RowText(4).substr(18, 3), std::string("12") + kFill);
    // The message starts at column 2 and has a blank on each side, so columns 1 to 14 are
    // compared.
    EXPECT_EQ(f.RowText(24).substr(0, 14), " Callers help ");
    EXPECT_EQ(f.AttrAt(2, 24), 0x1B);  // light cyan on blue
    // Two digits from column 19 on put the cursor at column 21, the first free place.
    EXPECT_EQ(f.cursorColumn, 21);
    EXPECT_EQ(f.cursorRow, 4);
}

TEST(Display, AMessageHiddenOnLeavingGivesBackWhatWasUnderIt) {
    FormRig rig;
    FormVars vars;
    // This must be on the screen before the form runs, because the form puts back what it found
    // there. Foreground 2 on background 0 is the attribute 0x02 checked at the end.
    rig.screen.Video().WriteAt(1, 24, 2, 0, std::string(80, '#'));
    // Moving down replaces the message of field 1 by that of field 2 on the same row, so the old
    // content has to survive two messages.
    rig.terminal.Play(Keys(Ext(KeyDown), Plain(KeyEsc)));
    DefineRing(rig.engine, vars);
    rig.engine.Edit_Fields(1);
    // After the form the last field's message is taken away again.
    EXPECT_EQ(rig.screen.Cells().RowText(24), std::string(80, '#'));
    EXPECT_EQ(rig.screen.Cells().AttrAt(2, 24), 0x02);
}

TEST(Display, MessageColumn0CentresTheMessage) {
    struct Case {
        size_t length;
        int column;  // where it starts
    };
    // The start is (80 - length) / 2, but at least 1: 50 gives 15, 10 gives 35, and both 79 and 80
    // give 0, which becomes 1.
    for (const Case c : {Case{50, 15}, Case{10, 35}, Case{79, 1}, Case{80, 1}}) {
        SCOPED_TRACE(c.length);
        FormRig rig;
        FormVars vars;
        auto define = [&](FormEngine& e, FormVars& v) {
            DefineRing(e, v);
            // Replaces the message that DefineRing gave to field 1.
            e.Add_Message(1, 0, 24, std::string(c.length, 'm'));
        };
        // A message running past column 80 of row 24 would overwrite these characters.
        rig.screen.Video().WriteAt(1, 25, 7, 0, std::string(80, '='));
        // F10 is the accept key a table starts with, so this one key both calls the hook and ends
        // the form.
        rig.terminal.Play(Keys(Ext(KeyF10)));
        define(rig.engine, vars);
        rig.engine.Show_All_Fields();
        // Edit_Fields shows the message; look at it before the form ends.
        rig.engine.Active().KeyHook = [&](uint8_t&, uint8_t&, uint8_t&) {
            const std::string row = rig.screen.Cells().RowText(24);
            EXPECT_EQ(row.find('m'), static_cast<size_t>(c.column - 1));
            // For length 50 this is 14 + 50 - 1 = 63, the string index of column 64.
            EXPECT_EQ(row.find_last_of('m'), std::min<size_t>(c.column - 1 + c.length, 80) - 1);
            // Never past its row.
            EXPECT_EQ(rig.screen.Cells().RowText(25), std::string(80, '='));
        };
        rig.engine.Edit_Fields(1);
        // The column worked out is stored in the field in place of the 0.
        EXPECT_EQ(rig.engine.Field(1).MessageColumn, c.column);
    }
}

}  // namespace
}  // namespace vd::test

namespace vd::test {
namespace {

TEST(ErrorTexts, CodesNoOperationRaisesAndAnyOther) {
    EXPECT_EQ(form::ErrorText(7, 0, 0), "Error 7 : Cannot Add_message before calling Add_Field");
    EXPECT_EQ(form::ErrorText(8, 3, 0), "Error 8 : Cannot Add_Message, invalid Field ID: 3");
    EXPECT_EQ(form::ErrorText(10, 0, 0), "Error 10 : Cannot Dispose_fields, no fields exist");
    EXPECT_EQ(form::ErrorText(11, 0, 0),
              "Error 11 : Cannot Create_Fields - fields already created, reset with Dispose_fields");
    // 0 and 15 lie just outside the numbered messages and get the general text.
    EXPECT_EQ(form::ErrorText(0, 0, 0), "Aborting");
    EXPECT_EQ(form::ErrorText(15, 0, 0), "Aborting");
    // Whole numbers without blanks, however large.
    EXPECT_EQ(form::ErrorText(2, 4000000000.0, 65535),
              "Error 2 : Insufficient Memory on Heap. Available 65535. Required 4000000000");
}

}  // namespace
}  // namespace vd::test
