/*
 * Binds program variables to fields and brings the whole form onto the screen. Each Set function
 * looks the field up through Field, which does not return for a bad ID, and passes it on with the
 * variable and defaults_. Changes to the defaults must therefore be made before the binding call
 * they are meant for. Show_All_Fields then takes the values from the variables and draws the
 * fields.
 */
#include "editor/form/field_binding.h"
#include "editor/form/field_model.h"
#include "editor/form/form_engine.h"
#include "editor/form/form_text.h"

namespace vd::form {

// Each binding checks the field's ID (codes 3 and 4) and binds it with the
// engine's current defaults.

void FormEngine::Set_String_Field(uint8_t id, std::string& variable, size_t capacity, std::string_view mask) {
    BindText(Field(id), variable, capacity, mask, defaults_);
}

void FormEngine::Set_Byte_Field(uint8_t id, uint8_t& variable, std::string_view mask, uint8_t minimum,
                                uint8_t maximum) {
    BindByte(Field(id), variable, mask, minimum, maximum, defaults_);
}

void FormEngine::Set_Word_Field(uint8_t id, uint16_t& variable, std::string_view mask, uint16_t minimum,
                                uint16_t maximum) {
    BindWord(Field(id), variable, mask, minimum, maximum, defaults_);
}

void FormEngine::Set_Integer_Field(uint8_t id, int16_t& variable, std::string_view mask, int16_t minimum,
                                   int16_t maximum) {
    BindInteger(Field(id), variable, mask, minimum, maximum, defaults_);
}

void FormEngine::Set_Long_Field(uint8_t id, int32_t& variable, std::string_view mask, int32_t minimum,
                                int32_t maximum) {
    BindLong(Field(id), variable, mask, minimum, maximum, defaults_);
}

void FormEngine::Set_Real_Field(uint8_t id, double& variable, std::string_view mask, double minimum, double maximum,
                                uint8_t decimals) {
    BindReal(Field(id), variable, mask, minimum, maximum, decimals, defaults_);
}

void FormEngine::Set_Date_Field(uint8_t id, uint16_t& variable, std::string_view mask, uint8_t format,
                                uint16_t minimum, uint16_t maximum) {
    BindDate(Field(id), variable, mask, format, minimum, maximum, defaults_);
}

// The variable wins: text typed but not yet stored is lost. The cursor is placed after the new
// value is in, since its end position depends on the value's length.
void FormEngine::Reload_Field(InputField& field) {
    field.Value = CutText(Format_Field(field));
    Cursor_To_End(field);
}

void FormEngine::Show_All_Fields() {
    FieldTable& table = Active();
    // A table without fields, or a field never placed, has nothing on the
    // screen to draw.
    if (!table.FieldsCreated) Report_Error(0, 3);
    for (uint8_t f = 1; f <= table.FieldCount; ++f) {
        InputField& field = Field(f);
        // Add_Field accepts only columns and rows from 1, so a 0 here means it has not been called
        // for this field. The error throws, leaving Displayed unset although earlier fields may
        // already be drawn.
        if (field.Column == 0 || field.Row == 0) Report_Error(f, 6);
        Reload_Field(field);
        view_.Show_Field_Inactive(field, table);
    }
    table.Displayed = true;
}

}  // namespace vd::form
