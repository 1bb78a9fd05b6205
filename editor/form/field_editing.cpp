/*
 * Handles the keys of the running form whose effects go beyond the field's text: typing, clearing
 * one or all fields, and validating the current one. ClassifyTypedKey and CheckField give
 * verdicts, and the engine acts on them by beeping, prompting, storing or reloading.
 */
#include "editor/form/field_binding.h"
#include "editor/form/field_model.h"
#include "editor/form/form_engine.h"
#include "editor/screen/key_codes.h"

namespace vd::form {

// The keys of the current field that reach beyond the field model: the
// beep, the bound variable, the whole table, the prompts of a bad value.

void FormEngine::Type_Char(uint8_t key) {
    FieldTable& table = Active();
    InputField& field = CurrentField();
    const TypedKey typed = ClassifyTypedKey(field, key);
    if (typed.verdict == TypedKey::Verdict::Refuse) {
        Error_Beep();
        return;
    }
    if (typed.verdict == TypedKey::Verdict::Ignore) return;
    // Refused and ignored keys have returned by now, so they neither clear the field nor use up
    // its first key.
    if (firstKey_) {
        if (field.Options.ClearOnFirstKey) Clear_Field(table.Current);
        firstKey_ = false;
    }
    const auto c = static_cast<char>(typed.key);
    if (table.InsertMode) {
        if (!Insert_Char(field, c)) Error_Beep();
    } else {
        Overwrite_Char(field, c);
    }
}

void FormEngine::Clear_Field(uint8_t id) {
    InputField& field = Field(id);
    field.Value.clear();
    // Stored at once, so the variable is emptied too and a later reload cannot bring the old value
    // back.
    Store_Field(field, Active().FillChar);
    Cursor_To_End(field);
}

void FormEngine::Erase_All_Entries() {
    Error_Beep();
    const uint8_t key = view_.Prompt(Active(), "Erase all entries!  Are you sure? (Y/N)");
    // Any key other than Y or y leaves the entries untouched.
    if (key != 'Y' && key != 'y') return;
    FieldTable& table = Active();
    for (uint8_t f = 1; f <= table.FieldCount; ++f) Clear_Field(f);
    Show_All_Fields();
    table.Current = 1;
}

FormEngine::Validation FormEngine::Validate_Field() {
    InputField& field = CurrentField();
    const FieldTable& table = Active();
    const FieldCheck check = CheckField(field, table.FillChar);
    uint8_t key = 0;
    switch (check.verdict) {
        case FieldCheck::Verdict::Valid: return Validation::Valid;
        case FieldCheck::Verdict::EmptyText: Error_Beep(); return Validation::Invalid;
        case FieldCheck::Verdict::BadNumber: key = view_.Invalid_Number_Prompt(table); break;
        case FieldCheck::Verdict::BadDate: key = view_.Date_Format_Prompt(table, check.dateFormat); break;
        case FieldCheck::Verdict::OutOfRange: key = view_.Range_Prompt(table, check.lowest, check.highest); break;
    }
    // Esc at a prompt gives the field back its variable's value.
    if (key != KeyEsc) return Validation::Invalid;
    // Reloaded is kept apart from Invalid so that the caller can tell a restored value from a
    // typed one that still needs correcting.
    Reload_Field(field);
    return Validation::Reloaded;
}

}  // namespace vd::form
