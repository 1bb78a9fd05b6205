// The field model and binding on their own: one InputField, no screen, no
// table. Every expected value is worked out by hand from the rules of masks,
// cursors and numbers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/form/field_binding.h"
#include "editor/form/field_model.h"

namespace vd::form {
namespace {

// The first mask position lies in this column, so mask position p is column kColumn - 1 + p:
// position 1 is column 10 and position 5 is column 14.
constexpr uint8_t kColumn = 10;
constexpr char kDot = '.';                        // shows fill as a dot in the tables
// Store_Field and CheckField are given this one. A mask such as ###.## holds a real point, so with
// '.' as the fill an unfilled position and the decimal point would look alike.
constexpr char kFill = static_cast<char>(250);  // the real fill, apart from the point

// A field at column 10 with its cursor at the end, as binding leaves it.
InputField MakeField(const std::string& mask, const std::string& value, bool rightAligned) {
    // Stands in for the Bind functions, so that a test can set mask and value without a variable
    // behind them. Bound is left untouched, so a field made here suits editing, merging and key
    // checks, not storing.
    InputField field;
    field.Column = kColumn;
    field.Row = 5;
    field.Mask = mask;
    // Counted from the mask so that the two cannot disagree: "**-**" is five characters wide but
    // takes only four.
    field.Capacity = Count_Input_Positions(mask);
    field.Value = value;
    field.Options.RightAligned = rightAligned;
    // Has to come last, because the end depends on value, mask and alignment together. "abc" in
    // "*****" puts the cursor on position 4, in the full "***" on position 3, and "12"
    // right-aligned in "#####" on position 5.
    Cursor_To_End(field);
    return field;
}

// Plays a script on the field: L R H E (cursor), D delete, B backspace,
// i<c> insert, o<c> overwrite. Returns how many edits were refused.
int Play(InputField& field, const std::string& script) {
    // Counts refused inserts only. The moves, deletes and overwrites add nothing to it, so a row
    // that expects a refusal must get it from an 'i' step.
    int refused = 0;
    for (size_t k = 0; k < script.size(); ++k) {
        switch (script[k]) {
            case 'L': Cursor_Left(field); break;
            case 'R': Cursor_Right(field); break;
            case 'H': Cursor_Home(field); break;
            case 'E': Cursor_To_End(field); break;
            case 'D': Delete_Char(field); break;
            case 'B': Backspace_Char(field); break;
            // The ++k takes the character that belongs to the step, so the loop does not read it
            // as a step of its own: "iaibic" is three inserts, not six steps. An i or o must
            // therefore be followed by its character.
            case 'i': refused += Insert_Char(field, script[++k]) ? 0 : 1; break;
            case 'o': Overwrite_Char(field, script[++k]); break;
            // This marks the test as failed but does not stop it, so the rest of the script still
            // runs and the row's other checks are reported too.
            default: ADD_FAILURE() << "unknown step " << script[k];
        }
    }
    return refused;
}

// One script with the state expected after it. The cursor is checked twice, as an index into the
// value and as a position in the mask, because the two part company at literals and in
// right-aligned fields.
struct EditRow {
    const char* name;
    const char* mask;
    bool rightAligned;
    const char* start;
    const char* script;
    const char* value;  // after the script
    const char* shown;  // merged into the mask, fill as '.'
    // Counted from 1 in the value. Left-aligned it may be one past the last character, unless the
    // field is full; right-aligned it may be 0, which means left of every character.
    int index;          // CursorIndex
    int position;       // mask position of the cursor, from 1
    // Last and with a default, so that rows without a refusal can leave it out.
    int refused = 0;
};

TEST(FieldModel, EditsAndCursorMovesOnOneField) {
    // In "**-**" the value "abc" puts the cursor on input position 4, which is mask position 5
    // because the dash takes position 3. In a right-aligned mask without literals the position is
    // capacity - length + index. For "Li9" on "123" in "#####", L gives index 2 at 5 - 3 + 2 = 4;
    // inserting 9 after the 2 gives "1293" and index 3, at 5 - 4 + 3 = 4. The index moves on while
    // the cursor stays in its column.
    const std::vector<EditRow> rows = {
        // Left-aligned.
        {"typing into an empty field", "*****", false, "", "iaibic", "abc", "abc..", 4, 4},
        {"the end of a value", "*****", false, "abc", "", "abc", "abc..", 4, 4},
        {"home, then insert in front", "*****", false, "abc", "Hix", "xabc", "xabc.", 2, 2},
        {"a literal is stepped over", "**-**", false, "", "iaibic", "abc", "ab-c.", 4, 5},
        {"left over a literal", "**-**", false, "abc", "L", "abc", "ab-c.", 3, 4},
        {"a full field refuses", "***", false, "abc", "ix", "abc", "abc", 3, 3, 1},
        {"a one-position field takes the new character", "*", false, "a", "ib", "b", "b", 1, 1},
        {"overwrite at home", "*****", false, "abc", "HoX", "Xbc", "Xbc..", 2, 2},
        {"overwrite at the end appends", "*****", false, "abc", "oX", "abcX", "abcX.", 5, 5},
        {"delete under the cursor", "*****", false, "abc", "HD", "bc", "bc...", 1, 1},
        {"delete past the value", "*****", false, "abc", "D", "abc", "abc..", 4, 4},
        {"backspace", "*****", false, "abc", "B", "ab", "ab...", 3, 3},
        {"backspace at home does nothing", "*****", false, "abc", "HB", "abc", "abc..", 1, 1},
        {"left stops at the first position", "*****", false, "abc", "HLL", "abc", "abc..", 1, 1},
        {"right stops after the value", "*****", false, "abc", "RR", "abc", "abc..", 4, 4},
        {"right stops at the last position", "***", false, "abc", "R", "abc", "abc", 3, 3},
        {"home then end", "*****", false, "abc", "HE", "abc", "abc..", 4, 4},
        // Right-aligned: the cursor stays on the last placeholder while typing.
        {"right-aligned typing", "#####", true, "12", "i3", "123", "..123", 3, 5},
        {"right-aligned insert after the character under the cursor", "#####", true, "123", "Li9", "1293", ".1293", 3,
         4},
        {"right-aligned left of every character", "#####", true, "12", "LL", "12", "...12", 0, 3},
        {"right-aligned overwrite left of every character", "#####", true, "12", "LLox", "x12", "..x12", 1, 3},
        {"right-aligned delete", "#####", true, "123", "D", "12", "...12", 2, 5},
        {"right-aligned backspace", "#####", true, "123", "B", "13", "...13", 2, 5},
        {"right-aligned full field refuses", "###", true, "123", "i4", "123", "123", 3, 3, 1},
        {"right-aligned full field stops on its first character", "###", true, "123", "LLL", "123", "123", 1, 1},
        {"right-aligned right stops on the last character", "#####", true, "12", "LRR", "12", "...12", 2, 5},
        {"right-aligned home", "#####", true, "123", "H", "123", "..123", 0, 2},
    };
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new field for each row, so no cursor or value carries over from the row before.
        InputField field = MakeField(row.mask, row.start, row.rightAligned);
        // Play changes the field, so it has to run before the checks below, which read what the
        // script left behind.
        EXPECT_EQ(Play(field, row.script), row.refused);
        EXPECT_EQ(field.Value, row.value);
        EXPECT_EQ(Merge_Mask(field.Value, field.Mask, field.Options.RightAligned, kDot), row.shown);
        EXPECT_EQ(field.CursorIndex, row.index);
        // CursorColumn is a screen column, not a mask position, hence the shift by the field's own
        // column.
        EXPECT_EQ(field.CursorColumn, kColumn - 1 + row.position);
    }
}

// Merging lays the characters of the value over the placeholders and copies the literals from the
// mask, so a value never carries slashes or points itself.
TEST(FieldModel, MergeMaskFillsPlaceholdersOnly) {
    struct Row {
        const char* value;
        const char* mask;
        bool right;
        const char* shown;
    };
    // Alignment decides where the fill goes. "##/##/##" has six placeholders, so "1231" leaves two
    // over: at the end when left-aligned, "12/31/..", and in front when right-aligned, "../12/31".
    // The literals keep their places both times.
    const std::vector<Row> rows = {
        {"", "##/##/##", false, "../../.."},
        {"1231", "##/##/##", false, "12/31/.."},
        {"1231", "##/##/##", true, "../12/31"},
        {"12345", "###.##", true, "123.45"},
        {"7", "(###)", true, "(..7)"},
        {"ab", "xyz", false, "xyz"},   // a mask without placeholders shows as it is
        {"abcdef", "***", false, "abc"},  // never longer than the mask
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value) + " in " + row.mask);
        EXPECT_EQ(Merge_Mask(row.value, row.mask, row.right, kDot), row.shown);
    }
    EXPECT_EQ(Count_Input_Positions("##/##/####"), 8);
    // Four of these eight characters are placeholders: ! @ * and #. The blank, dash, point and
    // slash are literals and take no input.
    EXPECT_EQ(Count_Input_Positions("!@*# -./"), 4);
    EXPECT_EQ(Count_Input_Positions(""), 0);
}

TEST(FieldModel, WhatATypedKeyMeans) {
    using V = TypedKey::Verdict;
    // A key together with the field state that decides its fate. Refuse is the mask's answer and
    // Ignore that of the key sets, so the rows also pin which of the two checks spoke.
    struct Row {
        const char* name;
        const char* mask;
        int position;  // of the cursor in the mask
        KeySet accept, refuse;
        uint8_t key;
        V verdict;
        // The key as the field would receive it. It differs from the typed one only where ! turned
        // a letter into its capital.
        uint8_t taken;
    };
    // The same set serves as accept set and as refuse set, and in both roles it restricts nothing:
    // with it on both sides 'a' is still taken by the ! mask.
    const KeySet any = OnlyNul();
    // The rows fix an order: capital first, then the key sets, then the mask. With mask ! and
    // accept set {'A'}, 'a' becomes 'A', passes the set and is taken. With mask # and accept set
    // {'x'}, 'x' passes the set and is then refused by the mask, while '3' outside {'1', '2'} is
    // ignored although # would take it.
    const std::vector<Row> rows = {
        {"! makes capitals", "!", 1, any, any, 'a', V::Take, 'A'},
        {"! takes anything", "!", 1, any, any, '%', V::Take, '%'},
        {"# takes a digit", "#", 1, any, any, '7', V::Take, '7'},
        {"# takes the sign, point and exponent", "#", 1, any, any, 'E', V::Take, 'E'},
        {"# refuses a letter", "#", 1, any, any, 'a', V::Refuse, 'a'},
        {"@ takes a letter", "@", 1, any, any, 'z', V::Take, 'z'},
        {"@ takes a u with umlaut", "@", 1, any, any, 0x81, V::Take, 0x81},
        {"@ takes a comma", "@", 1, any, any, ',', V::Take, ','},
        {"@ refuses a digit", "@", 1, any, any, '1', V::Refuse, '1'},
        {"* takes anything", "*", 1, any, any, 0xFE, V::Take, 0xFE},
        {"a literal under the cursor refuses", "-*", 1, any, any, 'a', V::Refuse, 'a'},
        {"off the mask refuses", "*", 2, any, any, 'a', V::Refuse, 'a'},
        {"outside the accept set is ignored", "#", 1, KeySetOf({'1', '2'}), any, '3', V::Ignore, '3'},
        {"inside the accept set", "#", 1, KeySetOf({'1', '2'}), any, '2', V::Take, '2'},
        {"the accept set sees the capital", "!", 1, KeySetOf({'A'}), any, 'a', V::Take, 'A'},
        {"in the refuse set is ignored", "*", 1, any, KeySetOf({'0'}), '0', V::Ignore, '0'},
        {"the key sets come before the mask", "#", 1, KeySetOf({'x'}), any, 'x', V::Refuse, 'x'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InputField field = MakeField(row.mask, "", false);
        // Overrides the cursor that MakeField placed, to reach spots the cursor moves avoid: the
        // literal in "-*", and position 2 of the one-character mask "*", which is column 11 and
        // off the field.
        field.CursorColumn = static_cast<uint8_t>(kColumn - 1 + row.position);
        field.Options.AcceptSet = row.accept;
        field.Options.RefuseSet = row.refuse;
        const TypedKey typed = ClassifyTypedKey(field, row.key);
        EXPECT_EQ(typed.verdict, row.verdict);
        EXPECT_EQ(typed.key, row.taken);
    }
}

// Compares with literal codes, not with the key constants, so a constant changed by mistake would
// show up here.
TEST(FieldModel, AlwaysKeysAreTheMovementAndEditingKeys) {
    // Backspace, Tab, Enter, Esc, Shift-Tab, Alt-E, Alt-D, Up, Left, Right,
    // Down, Ins, Del, Ctrl-Left, Ctrl-Right.
    for (const int key : {8, 9, 13, 27, 143, 146, 160, 200, 203, 205, 208, 210, 211, 243, 244})
        EXPECT_TRUE(IsAlwaysKey(static_cast<uint8_t>(key))) << key;
    // Ordinary characters must stay outside, and so must codes right beside listed ones, such as
    // 199 next to 200 and 207 next to 208. A test by range instead of by single code would fail
    // here.
    for (const int key : {0, 32, 48, 97, 128, 196, 199, 207, 255})
        EXPECT_FALSE(IsAlwaysKey(static_cast<uint8_t>(key))) << key;
}

// Binding: the variable formatted into the field, stored back, checked.

TEST(FieldBinding, FormatsTheVariableAsInputCharacters) {
    // With the default options a zero becomes an empty value, so typing starts in an empty field
    // and not behind a "0".
    const FieldOptions blank;  // BlankZero
    FieldOptions zeros;
    zeros.BlankZero = false;
    struct Vars {
        uint8_t byte = 0;
        int16_t integer = 0;
        int32_t longint = 0;
        double real = 0;
        uint16_t date = 0;
    };
    struct Row {
        const char* name;
        // Sets the variable first and binds it second. Binding formats the variable into Value at
        // once, so a number assigned afterwards would not show.
        std::function<void(InputField&, Vars&)> bind;
        const char* value;
    };
    const std::vector<Row> rows = {
        {"byte zero is blank", [&](InputField& f, Vars& v) { BindByte(f, v.byte, "", 0, 0, blank); }, ""},
        {"byte zero shown", [&](InputField& f, Vars& v) { BindByte(f, v.byte, "", 0, 0, zeros); }, "0"},
        {"byte",
         [&](InputField& f, Vars& v) {
             v.byte = 200;
             BindByte(f, v.byte, "", 0, 0, blank);
         },
         "200"},
        {"negative integer",
         [&](InputField& f, Vars& v) {
             v.integer = -5;
             // The maximum lies below the minimum, which opens the full range of the type, so the
             // bound 0 does not stand in the way of -5.
             BindInteger(f, v.integer, "", 0, -1, blank);
         },
         "-5"},
        {"largest long",
         [&](InputField& f, Vars& v) {
             v.longint = 2147483647;
             BindLong(f, v.longint, "", 0, -1, blank);
         },
         "2147483647"},
        {"real without its point",
         [&](InputField& f, Vars& v) {
             // With two decimals 3.5 is 3.50. The mask supplies the point, so the characters kept
             // in Value are "350".
             v.real = 3.5;
             BindReal(f, v.real, "###.##", 0, 100, 2, blank);
         },
         "350"},
        {"date 1 January 2000 as DD/MM/YYYY",
         [&](InputField& f, Vars& v) {
             // Day numbers run on from 1 January 1900 as 0: a hundred years of 365 days and 24
             // leap days make 36524. The number 0 itself stands for no date, as the last row
             // shows.
             v.date = 36524;
             BindDate(f, v.date, "", 6, 0, 0, blank);
         },
         "01012000"},
        {"no date is blank", [&](InputField& f, Vars& v) { BindDate(f, v.date, "", 1, 0, 0, blank); }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the field because the binding keeps the address of the variable; the
        // variable has to live as long as the field is used.
        Vars vars;
        InputField field;
        field.Column = kColumn;
        row.bind(field, vars);
        EXPECT_EQ(field.Value, row.value);
        // Formatting again from the bound variable must give what binding has already put into
        // Value.
        EXPECT_EQ(Format_Field(field), row.value);
    }
}

// An empty mask is replaced by one wide enough for the type: three places for 255, five for 65535
// and six for -32768 with its sign.
TEST(FieldBinding, EmptyMasksAndLimitsOfEachKind) {
    const FieldOptions options;
    uint8_t byte = 0;
    uint16_t word = 0, date = 0;
    int16_t integer = 0;
    InputField f;
    BindByte(f, byte, "", 10, 5, options);  // a maximum below the minimum: 255, then the minimum 10 stays
    EXPECT_EQ(f.Mask, "###");
    // An ASSERT, since std::get throws when the variant holds another kind and would hide the real
    // cause.
    ASSERT_TRUE(std::holds_alternative<ByteBinding>(f.Bound));
    EXPECT_EQ(std::get<ByteBinding>(f.Bound).variable, &byte);
    EXPECT_EQ(std::get<ByteBinding>(f.Bound).minimum, 10);
    EXPECT_EQ(std::get<ByteBinding>(f.Bound).maximum, 255);
    InputField g;
    BindWord(g, word, "", 7, 0, options);
    EXPECT_EQ(g.Mask, "#####");
    ASSERT_TRUE(std::holds_alternative<WordBinding>(g.Bound));
    EXPECT_EQ(std::get<WordBinding>(g.Bound).minimum, 7);
    EXPECT_EQ(std::get<WordBinding>(g.Bound).maximum, 65535);
    InputField h;
    // For the signed kind reversed limits replace both ends: the minimum 1 gives way to -32768.
    // The byte and word above keep their minimum and have just the maximum raised.
    BindInteger(h, integer, "", 1, 0, options);
    EXPECT_EQ(h.Mask, "######");
    ASSERT_TRUE(std::holds_alternative<IntegerBinding>(h.Bound));
    EXPECT_EQ(std::get<IntegerBinding>(h.Bound).minimum, -32768);
    EXPECT_EQ(std::get<IntegerBinding>(h.Bound).maximum, 32767);
    InputField d;
    BindDate(d, date, "", 9, 0, 0, options);  // an unknown format counts as MM/DD/YY
    EXPECT_EQ(d.Mask, "##/##/##");
    ASSERT_TRUE(std::holds_alternative<DateBinding>(d.Bound));
    EXPECT_EQ(std::get<DateBinding>(d.Bound).variable, &date) << "a date, not a word, though both are 16 bits";
    EXPECT_EQ(std::get<DateBinding>(d.Bound).format, 1);
    // The highest day is 31 December 2078, number 65378, and not 65535, the top of the 16 bits.
    EXPECT_EQ(std::get<DateBinding>(d.Bound).maximum, 65378);
}

TEST(FieldBinding, StoresTheValueIntoTheVariable) {
    const FieldOptions options;
    std::string text = "old";
    InputField t;
    BindText(t, text, 3, "******", options);
    // Written past the editing functions, since the point is what storing does with more
    // characters than the variable may hold.
    t.Value = "abcdef";
    Store_Field(t, kFill);
    EXPECT_EQ(text, "abc");  // never more than the variable holds

    uint8_t byte = 9;
    InputField b;
    BindByte(b, byte, "###", 0, 0, options);
    // An empty number field stores zero, so the 9 from before must not survive.
    b.Value = "";
    Store_Field(b, kFill);
    EXPECT_EQ(byte, 0);
    // Storing does not check the range; that is CheckField's part. 300 - 256 leaves 44.
    b.Value = "300";  // the low byte of 300
    Store_Field(b, kFill);
    EXPECT_EQ(byte, 44);

    double real = 0;
    InputField r;
    BindReal(r, real, "###.##", 0, 1000, 2, options);
    r.Options.RightAligned = true;
    // Five characters fill all five places of ###.##, so the number is read as 123.45 with the
    // point taken from the mask.
    r.Value = "12345";
    Store_Field(r, kFill);
    EXPECT_DOUBLE_EQ(real, 123.45);

    uint16_t date = 0;
    InputField d;
    BindDate(d, date, "", 6, 0, 0, options);
    d.Value = "01012000";
    Store_Field(d, kFill);
    EXPECT_EQ(date, 36524);
}

// The limits come back as text in the field's own format, ready for a prompt, and they stay empty
// for every verdict but OutOfRange.
TEST(FieldBinding, ChecksGiveAVerdictAndTheLimitsAsShown) {
    using V = FieldCheck::Verdict;
    struct Vars {
        std::string text;
        uint8_t byte = 0;
        double real = 0;
        uint16_t date = 0;
    };
    FieldOptions strict;
    strict.AllowEmpty = false;
    const FieldOptions lenient;
    struct Row {
        const char* name;
        std::function<void(InputField&, Vars&)> bind;
        const char* value;
        V verdict;
        const char* lowest = "";
        const char* highest = "";
    };
    // The inner lambda keeps a reference to the options, so pass a named FieldOptions that
    // outlives the rows, such as strict or lenient, and not a temporary.
    auto byte = [&](const FieldOptions& o) {
        return [&o](InputField& f, Vars& v) { BindByte(f, v.byte, "###", 1, 200, o); };
    };
    // An empty field differs by kind and option: the lenient byte is valid although 0 lies below
    // 1, the strict byte is measured as 0 and fails the range, and strict text gets EmptyText. In
    // ##.# "095" is 9.5 and passes, "123" is 12.3 and exceeds 10. 31121999 is day 36523, one
    // before the first allowed; the maximum 0 opens the top end to 31/12/2078.
    const std::vector<Row> rows = {
        {"byte in range", byte(lenient), "200", V::Valid},
        {"byte above", byte(lenient), "201", V::OutOfRange, "1", "200"},
        {"byte not a number", byte(lenient), "1a", V::BadNumber},
        {"empty allowed", byte(lenient), "", V::Valid},
        {"empty not allowed is zero, below the range", byte(strict), "", V::OutOfRange, "1", "200"},
        {"text empty not allowed", [&](InputField& f, Vars& v) { BindText(f, v.text, 10, "*****", strict); }, "",
         V::EmptyText},
        {"text with a value", [&](InputField& f, Vars& v) { BindText(f, v.text, 10, "*****", strict); }, "a",
         V::Valid},
        {"real above, limits with their decimals",
         [&](InputField& f, Vars& v) { BindReal(f, v.real, "##.#", 0, 10, 1, lenient); }, "123", V::OutOfRange,
         "0.0", "10.0"},
        {"real in range", [&](InputField& f, Vars& v) { BindReal(f, v.real, "##.#", 0, 10, 1, lenient); }, "095",
         V::Valid},
        {"31 February", [&](InputField& f, Vars& v) { BindDate(f, v.date, "", 6, 0, 0, lenient); }, "31021993",
         V::BadDate},
        {"a date before the first allowed",
         [&](InputField& f, Vars& v) { BindDate(f, v.date, "", 6, 36524, 0, lenient); }, "31121999", V::OutOfRange,
         "01/01/2000", "31/12/2078"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Vars vars;
        InputField field;
        row.bind(field, vars);
        // After binding, because binding fills Value from the variable and would overwrite the
        // text under test.
        field.Value = row.value;
        const FieldCheck check = CheckField(field, kFill);
        EXPECT_EQ(check.verdict, row.verdict);
        EXPECT_EQ(check.lowest, row.lowest);
        EXPECT_EQ(check.highest, row.highest);
    }
}

}  // namespace
}  // namespace vd::form
