/*
 * Builds the tables and field records of a form and ends the program on a definition error. Tables
 * come first, then fields in the active table, then positions and messages; Active and Field check
 * this order on each access and report the code of the missing step. Report_Error throws instead
 * of returning, so code after a failed check can rely on the condition. The records belong to the
 * engine, and creating tables or fields again replaces them.
 */
#include <string>

#include "editor/form/form_engine.h"
#include "editor/form/form_text.h"
#include "editor/util/number_convert.h"
#include "platform/cp437.h"
#include "platform/program_exit.h"

namespace vd::form {

namespace {

constexpr int kExitDefinitionError = 10;

std::string Whole(double n) { return RealToStr(n, 0); }

}  // namespace

// The number is a field ID, a count or a size in bytes, depending on the code; available is used
// by code 2 alone. It comes as a double and is printed without decimals.
std::string ErrorText(uint8_t code, double number, size_t available) {
    const std::string n = Whole(number);
    switch (code) {
        case 1:
            return "Error 1: Invalid value of " + n + " in Create_Fields with a MaxInputFields of " +
                   Whole(kMaxInputFields);
        case 2:
            return "Error 2 : Insufficient Memory on Heap. Available " + Whole(static_cast<double>(available)) +
                   ". Required " + n;
        case 3: return "Error 3 : Field operation not allowed before before Create_Fields";
        case 4: return "Error 4 : Field ID: " + n + " out of range";
        case 5: return "Error 5 : cannot change fields, invalid target field ID: " + n;
        case 6: return "Error 6 : Invalid X or Y value defined in Add_Field ID: " + n;
        case 7: return "Error 7 : Cannot Add_message before calling Add_Field";
        case 8: return "Error 8 : Cannot Add_Message, invalid Field ID: " + n;
        case 9: return "Error 9 : Invalid X or Y coordinate defined in Add_Message ID: " + n;
        case 10: return "Error 10 : Cannot Dispose_fields, no fields exist";
        case 11: return "Error 11 : Cannot Create_Fields - fields already created, reset with Dispose_fields";
        case 12: return "Error 12 : Use Create_Tables before Activate_Table";
        case 13: return "Error 13 : Cannot Activate_Table - Table outside range";
        case 14: return "Error 14 : call Create_Tables or Create_Fields first";
        default: return "Aborting";
    }
}

FormEngine::FormEngine(Screen& screen, FormHeap heap) : view_(screen), heap_(heap) {}

// Callers dereference pointers right after their check, so this must not return. The exception is
// thrown only after the text has been shown and the wait is over.
void FormEngine::Report_Error(double number, uint8_t code) {
    const std::string text = CutText(ErrorText(code, number, heap_.LargestFreeBlock()));
    view_.ShowErrorAndWait(text);
    // The text is repeated on the restored terminal, where it stays readable.
    throw ProgramExit{kExitDefinitionError, Cp437ToUtf8(text) + "\n"};
}

template <class T>
std::unique_ptr<T> FormEngine::AllocateRecord() {
    // Checked before the allocation, so no partly made record is ever used.
    if (heap_.LargestFreeBlock() < sizeof(T)) Report_Error(static_cast<double>(sizeof(T)), 2);
    std::unique_ptr<T> record = heap_.Allocate<T>();
    // The allocation itself may still give null, which is reported the same way, so callers
    // receive a usable record.
    if (!record) Report_Error(static_cast<double>(sizeof(T)), 2);
    return record;
}

void FormEngine::Create_Tables(uint8_t count) {
    if (count >= 1 && count <= kMaxTables) {
        // The old tables go first, which frees their memory for the new ones and ends all
        // references to their fields. The active number is kept: with table 3 active, a new count
        // of 2 leaves an empty slot there, and Active reports code 14 until Activate_Table chooses
        // 1 or 2.
        for (auto& table : tables_) table.reset();
        for (uint8_t t = 1; t <= count; ++t) tables_[t] = AllocateRecord<FieldTable>();
        tableCount_ = count;
    }
    // Even a count outside 1-10 marks the tables as made; with no table
    // behind it, every later operation on the active table reports code 14.
    tablesCreated_ = true;
}

void FormEngine::Activate_Table(uint8_t number) {
    if (!tablesCreated_) Report_Error(number, 12);
    if (number == 0 || number > tableCount_) Report_Error(number, 13);
    activeTable_ = number;
}

FieldTable& FormEngine::Active() {
    if (!tablesCreated_ || !tables_[activeTable_]) Report_Error(activeTable_, 14);
    return *tables_[activeTable_];
}

// A program with a single table may skip Create_Tables, since one is made here and activeTable_
// starts at 1.
void FormEngine::Create_Fields(uint8_t count) {
    if (!tablesCreated_) Create_Tables(1);
    FieldTable& table = Active();
    if (count == 0 || count > kMaxInputFields) Report_Error(count, 1);
    for (auto& field : table.Fields) field.reset();
    // Slot 0 gets a record as well, though Check_Field_ID refuses ID 0. The uint8_t counter needs
    // kMaxInputFields to stay below 255, or the loop would not end.
    for (uint8_t f = 0; f <= count; ++f) table.Fields[f] = AllocateRecord<InputField>();
    table.FieldCount = count;
    table.FieldsCreated = true;
    table.Displayed = false;  // the new records have never been drawn
}

// The checks run from the outside in: no table gives code 14, a table without fields code 3, and
// an ID outside 1 to FieldCount code 4.
void FormEngine::Check_Field_ID(uint8_t id) {
    FieldTable& table = Active();
    if (!table.FieldsCreated) Report_Error(id, 3);
    if (id == 0 || id > table.FieldCount) Report_Error(id, 4);
}

// The reference holds until Create_Tables or Create_Fields replaces the record.
InputField& FormEngine::Field(uint8_t id) {
    Check_Field_ID(id);
    return *Active().Fields[id];
}

void FormEngine::Add_Field(uint8_t id, uint8_t up, uint8_t down, uint8_t previous, uint8_t next, uint8_t column,
                           uint8_t row) {
    InputField& field = Field(id);
    if (column < 1 || column > 80 || row < 1 || row > view_.Display().Video().ScreenRows()) Report_Error(id, 6);
    // A link of 0 passes the tests below and is stored. In a form of 5 fields, a link of 6 leaves
    // the earlier one unchanged, so a single link can be changed by passing larger numbers for the
    // others.
    const uint8_t count = Active().FieldCount;
    // A link above FieldCount keeps what the field held.
    if (up <= count) field.UpLink = up;
    if (down <= count) field.DownLink = down;
    if (previous <= count) field.PrevLink = previous;
    if (next <= count) field.NextLink = next;
    field.Column = column;
    field.Row = row;
}

void FormEngine::Add_Message(uint8_t id, uint8_t column, uint8_t row, std::string_view text) {
    InputField& field = Field(id);
    // Messages have limits of their own: column 0 is accepted, and the last row is 25 however many
    // rows the screen has.
    if (column > 80 || row < 1 || row > 25) Report_Error(id, 9);
    field.MessageColumn = column;
    field.MessageRow = row;
    field.Message = CutText(text);
}

// The colours belong to the active table alone, so each table needs its own call after
// Activate_Table.
void FormEngine::Set_Colours(uint8_t activeFg, uint8_t activeBg, uint8_t inactiveFg, uint8_t inactiveBg,
                             uint8_t messageFg, uint8_t messageBg) {
    FieldTable& table = Active();
    table.ActiveForeground = activeFg;
    table.ActiveBackground = activeBg;
    table.InactiveForeground = inactiveFg;
    table.InactiveBackground = inactiveBg;
    table.MessageForeground = messageFg;
    table.MessageBackground = messageBg;
}

}  // namespace vd::form
