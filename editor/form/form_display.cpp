#include <algorithm>

#include "form_engine.h"
#include "form_text.h"

namespace vd::form {

void FormEngine::Show_Field_Active(uint8_t id) {
    InputField& field = Field(id);
    const FieldTable& table = Active();
    screen_.WriteAt(field.Column, field.Row, table.ActiveForeground, table.ActiveBackground,
                    Merge_Mask(field.Value, field.Mask, field.RightAligned));
}

void FormEngine::Show_Field_Inactive(uint8_t id) {
    InputField& field = Field(id);
    const FieldTable& table = Active();
    screen_.WriteAt(field.Column, field.Row, table.InactiveForeground, table.InactiveBackground,
                    Merge_Mask(field.Value, field.Mask, field.RightAligned));
}

void FormEngine::Show_All_Fields() {
    FieldTable& table = Active();
    // A table without fields, or a field never placed, has nothing on the
    // screen to draw.
    if (!table.FieldsCreated) Report_Error(0, 3);
    for (uint8_t f = 1; f <= table.FieldCount; ++f) {
        InputField& field = Field(f);
        if (field.Column == 0 || field.Row == 0) Report_Error(f, 6);
        field.Value = CutText(Format_Field(f));
        Cursor_To_End(f);
        Show_Field_Inactive(f);
    }
    table.Displayed = true;
}

void FormEngine::Show_Message(uint8_t id) {
    InputField& field = Field(id);
    const FieldTable& table = Active();
    const auto length = static_cast<int>(field.Message.size());
    // A message of 79 or 80 characters would be centred at column 0.
    if (field.MessageColumn == 0) field.MessageColumn = static_cast<uint8_t>(std::max(1, (80 - length) / 2));
    // The message and the cell after it, kept on the message's row.
    const int column = field.MessageColumn;
    const int room = 80 - column + 1;
    const auto saved = static_cast<uint8_t>(std::min(length + 1, room));
    messageArea_.column = field.MessageColumn;
    messageArea_.row = field.MessageRow;
    messageArea_.count = saved;
    screen_.SaveArea(messageArea_.column, messageArea_.row, static_cast<uint8_t>(column + saved - 1),
                     messageArea_.row, messageArea_.cells);
    screen_.WriteAt(field.MessageColumn, field.MessageRow, table.MessageForeground, table.MessageBackground,
                    std::string_view(field.Message).substr(0, static_cast<size_t>(std::min(length, room))));
}

void FormEngine::Hide_Message(uint8_t id) {
    Check_Field_ID(id);
    // Puts back exactly the cells the last Show_Message took, even when the
    // current field changed in between (Erase_All_Entries).
    if (messageArea_.count == 0) return;
    screen_.RestoreArea(messageArea_.column, messageArea_.row,
                        static_cast<uint8_t>(messageArea_.column + messageArea_.count - 1), messageArea_.row,
                        messageArea_.cells);
    messageArea_.count = 0;
}

void FormEngine::Error_Beep() {
    if (!Active().BeepOn) return;
    screen_.Sound(750);
    screen_.Delay(150);
    screen_.NoSound();
}

}  // namespace vd::form
