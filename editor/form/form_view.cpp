/*
 * Draws fields, help messages and prompts through the screen's video object, mostly in the colours
 * of the table passed in. A field is its value merged into its mask, so active and inactive
 * drawing differ in colours alone and either can go over the other. The state kept between calls
 * is messageArea_: Show_Message fills it and Hide_Message empties it, so one message must be
 * hidden before the next is shown, or the cells saved for the first are lost. The bad-value
 * prompts beep, then wait for a key and return it.
 */
#include "editor/form/form_view.h"

#include <algorithm>
#include <string>

#include "editor/form/field_model.h"
#include "editor/form/form_text.h"
#include "editor/util/date_convert.h"
#include "editor/util/string_format.h"

namespace vd::form {

namespace {

constexpr uint8_t kErrorRow = 12;

}  // namespace

void FormView::Show_Field_Active(const InputField& field, const FieldTable& table) {
    video_.WriteAt(field.Column, field.Row, table.ActiveForeground, table.ActiveBackground,
                    Merge_Mask(field.Value, field.Mask, field.Options.RightAligned, table.FillChar));
}

void FormView::Show_Field_Inactive(const InputField& field, const FieldTable& table) {
    video_.WriteAt(field.Column, field.Row, table.InactiveForeground, table.InactiveBackground,
                    Merge_Mask(field.Value, field.Mask, field.Options.RightAligned, table.FillChar));
}

void FormView::PlaceCursor(const InputField& field) { video_.PlaceCursor(field.CursorColumn, field.Row); }

void FormView::ShowInsertMode(bool insertOn) {
    if (insertOn)
        video_.UnderlineCursor();
    else
        video_.BlockCursor();
}

void FormView::Show_Message(InputField& field, const FieldTable& table) {
    const auto length = static_cast<int>(field.Message.size());
    // A message of 79 or 80 characters would be centred at column 0.
    if (field.MessageColumn == 0) field.MessageColumn = static_cast<uint8_t>(std::max(1, (80 - length) / 2));
    // The message and the cell after it, kept on the message's row.
    const int column = field.MessageColumn;
    // With 20 characters centred at column 30, room is 51 and saved 21: columns 30 to 49 for the
    // text, 50 for the cell after it. With 80 characters at column 1, room holds saved to 80, the
    // row's last column.
    const int room = 80 - column + 1;
    const auto saved = static_cast<uint8_t>(std::min(length + 1, room));
    messageArea_.column = field.MessageColumn;
    messageArea_.row = field.MessageRow;
    messageArea_.count = saved;
    // This must come before the text is written, or Hide_Message would put the message itself
    // back.
    video_.SaveArea(messageArea_.column, messageArea_.row, static_cast<uint8_t>(column + saved - 1),
                     messageArea_.row, messageArea_.cells);
    video_.WriteAt(field.MessageColumn, field.MessageRow, table.MessageForeground, table.MessageBackground,
                    std::string_view(field.Message).substr(0, static_cast<size_t>(std::min(length, room))));
}

void FormView::Hide_Message() {
    if (messageArea_.count == 0) return;
    video_.RestoreArea(messageArea_.column, messageArea_.row,
                        static_cast<uint8_t>(messageArea_.column + messageArea_.count - 1), messageArea_.row,
                        messageArea_.cells);
    // A zero count means nothing is saved, so a second call cannot paint old cells over newer
    // content.
    messageArea_.count = 0;
}

void FormView::Error_Beep(const FieldTable& table) {
    if (!table.BeepOn) return;
    services_.Sound(750);
    services_.Delay(150);
    services_.NoSound();
}

uint8_t FormView::Prompt(const FieldTable& table, std::string_view text) {
    uint8_t key = 0;
    video_.PromptKey(1, table.PromptRow, table.MessageForeground, table.MessageBackground, CenterStr(text, 80, ' '),
                      key);
    return key;
}

uint8_t FormView::Invalid_Number_Prompt(const FieldTable& table) {
    Error_Beep(table);
    return Prompt(table, "Invalid number - press any key ... and make correction!");
}

uint8_t FormView::Date_Format_Prompt(const FieldTable& table, uint8_t format) {
    Error_Beep(table);
    return Prompt(table, "Error format is " + std::string(DateFormatPattern(static_cast<DateFormat>(format))) +
                             "  - press any key ... and make correction!");
}

uint8_t FormView::Range_Prompt(const FieldTable& table, std::string_view lowest, std::string_view highest) {
    Error_Beep(table);
    // The fixed wording takes 63 of the 80 characters, leaving 17 for both limits: -32768 and
    // 32767 fit with 11, while longer ones cost the end of the closing hint.
    return Prompt(table, CutText("Error value must be in the range " + CutText(lowest) + " to " + CutText(highest) +
                                 " - press any key & correct"));
}

void FormView::ShowErrorAndWait(std::string_view text) {
    video_.WriteAt(1, kErrorRow, 0, 7, text);
    // Wait until a key is waiting, without taking it.
    while (!services_.KeyPressed()) services_.WaitForInput();
}

}  // namespace vd::form
