#pragma once

// The view of a form: fields and help messages drawn on the Screen in the
// table's colours, the cells a help message covers kept to be put back, the
// error beep, the one-line prompts that wait for a key, and the text of a
// definition error. It draws what the records say and changes none of
// them, except that a centred message learns its column when first shown.

#include <array>
#include <cstdint>
#include <string_view>

#include "editor/form/form_types.h"
#include "editor/screen/screen.h"

namespace vd::form {

class FormView {
public:
    explicit FormView(Screen& screen) : screen_(screen), video_(screen.Video()), services_(screen.Services()) {}
    FormView(const FormView&) = delete;
    FormView& operator=(const FormView&) = delete;

    Screen& Display() { return screen_; }

    // The field's value merged into its mask, in the active or the
    // inactive colours of the table.
    void Show_Field_Active(const InputField& field, const FieldTable& table);
    void Show_Field_Inactive(const InputField& field, const FieldTable& table);
    void PlaceCursor(const InputField& field);
    // Underline while inserting, a block otherwise (the default insert hook).
    void ShowInsertMode(bool insertOn);

    // Shows the field's help message, keeping the cells under it (and the
    // one after it); Hide_Message puts back exactly those cells, once.
    void Show_Message(InputField& field, const FieldTable& table);
    void Hide_Message();

    // 750 Hz for 150 ms, unless the table's beep is off.
    void Error_Beep(const FieldTable& table);

    // A centred line on the table's prompt row, shown until a key comes:
    // the key. The three prompts of a bad value beep first.
    uint8_t Prompt(const FieldTable& table, std::string_view text);
    uint8_t Invalid_Number_Prompt(const FieldTable& table);
    uint8_t Date_Format_Prompt(const FieldTable& table, uint8_t format);
    uint8_t Range_Prompt(const FieldTable& table, std::string_view lowest, std::string_view highest);

    // A definition error's text on row 12, left there until a key is
    // waiting (the key stays unread).
    void ShowErrorAndWait(std::string_view text);

private:
    Screen& screen_;
    DirectVideo& video_;
    terminal::PcServices& services_;
    // What lay under the help message on the screen: which cells, and them.
    struct SavedCells {
        uint8_t column = 0, row = 0, count = 0;
        std::array<uint8_t, kScreenColumns * 2> cells{};
    } messageArea_;
};

}  // namespace vd::form
