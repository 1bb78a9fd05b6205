#include "editor/form/field_binding.h"
#include "editor/form/field_model.h"
#include "editor/form/form_engine.h"

namespace vd::form {

// The keys of the current field: the field model changes the value and the
// cursor, the engine adds the beep, the screen cursor and what reaches
// beyond one field (the bound variable, the whole table).

namespace {

constexpr uint8_t kValid = 0;
constexpr uint8_t kInvalid = 1;
constexpr uint8_t kReloaded = 2;
constexpr uint8_t kEsc = 27;

}  // namespace

void FormEngine::Type_Char(uint8_t key) {
    FieldTable& table = Active();
    InputField& field = Field(table.Current);
    const TypedKey typed = ClassifyTypedKey(field, key);
    if (typed.verdict == TypedKey::Verdict::Refuse) {
        Error_Beep();
        return;
    }
    if (typed.verdict == TypedKey::Verdict::Ignore) return;
    if (firstKey_) {
        if (field.ClearOnFirstKey) Clear_Field(table.Current);
        firstKey_ = false;
    }
    const auto c = static_cast<char>(typed.key);
    if (table.InsertMode) {
        if (!InsertChar(field, c)) Error_Beep();
    } else {
        OverwriteChar(field, c);
    }
    view_.PlaceCursor(field);
}

void FormEngine::Cursor_Right() {
    InputField& field = Field(Active().Current);
    CursorRight(field);
    view_.PlaceCursor(field);
}

void FormEngine::Cursor_Left() {
    InputField& field = Field(Active().Current);
    CursorLeft(field);
    view_.PlaceCursor(field);
}

void FormEngine::Cursor_Home() {
    InputField& field = Field(Active().Current);
    CursorHome(field);
    view_.PlaceCursor(field);
}

void FormEngine::Delete_Char() { DeleteChar(Field(Active().Current)); }

void FormEngine::Backspace_Char() {
    InputField& field = Field(Active().Current);
    BackspaceChar(field);
    view_.PlaceCursor(field);
}

void FormEngine::Clear_Field(uint8_t id) {
    Field(id).Value.clear();
    Store_Field(id);
    Cursor_To_End(id);
}

void FormEngine::Erase_All_Entries() {
    Error_Beep();
    const uint8_t key = view_.Prompt(Active(), "Erase all entries!  Are you sure? (Y/N)");
    if (key != 'Y' && key != 'y') return;
    FieldTable& table = Active();
    for (uint8_t f = 1; f <= table.FieldCount; ++f) Clear_Field(f);
    Show_All_Fields();
    table.Current = 1;
}

uint8_t FormEngine::Validate_Field(uint8_t id) {
    const InputField& field = Field(id);
    const FieldTable& table = Active();
    const FieldCheck check = CheckField(field, table.FillChar);
    uint8_t key = 0;
    switch (check.verdict) {
        case FieldCheck::Verdict::Valid: return kValid;
        case FieldCheck::Verdict::EmptyText: Error_Beep(); return kInvalid;
        case FieldCheck::Verdict::BadNumber: key = view_.Invalid_Number_Prompt(table); break;
        case FieldCheck::Verdict::BadDate: key = view_.Date_Format_Prompt(table, field.DateFormat); break;
        case FieldCheck::Verdict::OutOfRange: key = view_.Range_Prompt(table, check.lowest, check.highest); break;
    }
    // Esc at a prompt gives the field back its variable's value.
    if (key != kEsc) return kInvalid;
    Reload_Field(id);
    return kReloaded;
}

void FormEngine::Store_Field(uint8_t id) {
    const InputField& field = Field(id);
    StoreField(field, Active().FillChar);
}

}  // namespace vd::form
