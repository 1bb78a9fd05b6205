#include "editor/form/field_binding.h"
#include "editor/form/field_model.h"
#include "editor/form/form_engine.h"
#include "editor/form/form_text.h"

namespace vd::form {

// The engine's side of the view: which field of which table, checked by
// its ID, and what the records say of it.

void FormEngine::Show_Field_Active(uint8_t id) {
    const InputField& field = Field(id);
    view_.Show_Field_Active(field, Active());
}

void FormEngine::Show_Field_Inactive(uint8_t id) {
    const InputField& field = Field(id);
    view_.Show_Field_Inactive(field, Active());
}

void FormEngine::Show_All_Fields() {
    FieldTable& table = Active();
    // A table without fields, or a field never placed, has nothing on the
    // screen to draw.
    if (!table.FieldsCreated) Report_Error(0, 3);
    for (uint8_t f = 1; f <= table.FieldCount; ++f) {
        const InputField& field = Field(f);
        if (field.Column == 0 || field.Row == 0) Report_Error(f, 6);
        Reload_Field(f);
        Show_Field_Inactive(f);
    }
    table.Displayed = true;
}

void FormEngine::Reload_Field(uint8_t id) {
    InputField& field = Field(id);
    field.Value = CutText(FormatField(field));
    CursorToEnd(field);
}

void FormEngine::Show_Message(uint8_t id) {
    InputField& field = Field(id);
    view_.Show_Message(field, Active());
}

void FormEngine::Hide_Message(uint8_t id) {
    Check_Field_ID(id);
    // Puts back exactly the cells the last Show_Message took, even when the
    // current field changed in between (Erase_All_Entries).
    view_.Hide_Message();
}

void FormEngine::Error_Beep() { view_.Error_Beep(Active()); }

void FormEngine::Cursor_To_End(uint8_t id) { CursorToEnd(Field(id)); }

}  // namespace vd::form
