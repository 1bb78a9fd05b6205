#include "editor/form/field_model.h"
#include "editor/form/form_engine.h"
#include "editor/screen/key_codes.h"

namespace vd::form {

// The input loop: keys from the screen, the hooks around them, and the
// moves between fields with their checks.

void FormEngine::CheckHookField(uint8_t f, bool allowZero) {
    // A hook may only name a field of the table (or, where 0 has a
    // meaning, 0); anything else would run the form on a field that is
    // never drawn.
    if ((f == 0 && !allowZero) || f > Active().FieldCount) Report_Error(f, 5);
}

void FormEngine::CallInsertHook() {
    FieldTable& table = Active();
    if (table.InsertHook)
        table.InsertHook(table.InsertMode);
    else
        view_.ShowInsertMode(table.InsertMode);
}

void FormEngine::EnterField(uint8_t f) {
    FieldTable& table = Active();
    do {
        table.Current = f;
        uint8_t action = kActionNone;
        if (table.EnterHook) {
            table.EnterHook(f, action);
            CheckHookField(f, false);
        }
        Do_Hook_Action(action);
        if (done_) return;
    } while (f != table.Current);
}

void FormEngine::Edit_Fields(uint8_t start) {
    if (!tablesCreated_) Report_Error(0, 14);
    FieldTable& table = Active();
    if (!table.FieldsCreated) Report_Error(0, 3);  // a table without fields is never run
    if (!table.Displayed) Show_All_Fields();
    if (start >= 1 && start <= table.FieldCount)
        table.Current = start;
    else
        start = 1;
    done_ = false;
    EnterField(start);
    if (done_) return;

    InputField& field = Field(table.Current);
    Show_Field_Active(table.Current);
    if (field.MessageColumn <= 80) Show_Message(table.Current);
    view_.PlaceCursor(field);
    firstKey_ = true;
    CallInsertHook();

    while (!done_) Handle_Key();

    if (Field(table.Current).MessageColumn <= 80) Hide_Message(table.Current);
}

void FormEngine::Handle_Key() {
    FieldTable& table = Active();
    const uint8_t before = table.Current;
    Screen& screen = view_.Display();
    uint8_t key = screen.Keyboard().GetKey();
    const bool extended = screen.Keyboard().ExtendedKey();

    uint8_t f = table.Current;
    uint8_t action = kActionNone;
    if (table.KeyHook) {
        table.KeyHook(key, f, action);
        CheckHookField(f, true);
    }
    Do_Hook_Action(action);
    if (f != table.Current) Move_To_Field(f);

    // The accept key is an extended key unless it was set to a plain one,
    // so a typed character of the same code is never taken for it.
    const bool accept = key == table.AcceptKey && (extended || table.AcceptKey < 128);
    if (accept) {
        Accept_Form();
    } else {
        const InputField& field = Field(table.Current);
        if (!IsOnlyNul(field.AcceptSet) && !field.AcceptSet.test(key) && !IsAlwaysKey(key)) {
            if (key != 0) Error_Beep();
            return;
        }
    }

    if (key != 0 && !done_) {
        const InputField& field = Field(table.Current);
        if (extended) {
            switch (key) {
                case KeyMouseRightButton:
                    if (table.EscAllowed)
                        done_ = true;
                    else
                        Error_Beep();
                    break;
                case KeyMouseLeftButton:
                case KeyMouseRight:
                case KeyCtrlRight: Move_To_Field(field.NextLink); break;
                case KeyMouseLeft:
                case KeyCtrlLeft:
                case KeyShiftTab: Move_To_Field(field.PrevLink); break;
                case KeyMouseUp:
                case KeyUp: Move_To_Field(field.UpLink); break;
                case KeyMouseDown:
                case KeyDown: Move_To_Field(field.DownLink); break;
                case KeyDel: Delete_Char(); break;
                case KeyLeft: Cursor_Left(); break;
                case KeyRight: Cursor_Right(); break;
                case KeyHome: Cursor_Home(); break;
                case KeyEnd: Cursor_To_End(table.Current); break;
                case KeyAltD: Clear_Field(table.Current); break;
                case KeyAltE: Erase_All_Entries(); break;
                case KeyIns:
                    table.InsertMode = !table.InsertMode;
                    CallInsertHook();
                    break;
                default: Error_Beep(); break;
            }
        } else if (key == KeyEsc) {
            if (table.EscAllowed)
                done_ = true;
            else
                Error_Beep();
        } else if (key == KeyBackspace) {
            Backspace_Char();
        } else if (key == KeyTab || key == KeyEnter) {
            Move_To_Field(field.NextLink);
        } else if (key >= 32) {
            Type_Char(key);
        }
        // Other control characters mean nothing.
    }

    InputField& current = Field(table.Current);
    Show_Field_Active(table.Current);
    view_.PlaceCursor(current);

    if (!firstKey_ && current.AutoAdvance && current.CursorIndex == current.Capacity &&
        current.Value.size() == current.Capacity && table.InsertMode && key >= 32 && key <= 126)
        Move_To_Field(current.NextLink);

    firstKey_ = table.Current != before;
    lastKey_ = key;
}

void FormEngine::Move_To_Field(uint8_t target) {
    FieldTable& table = Active();
    if (Validate_Field(table.Current) != 0) return;
    Store_Field(table.Current);
    Show_Field_Inactive(table.Current);
    if (Field(table.Current).MessageColumn <= 80) Hide_Message(table.Current);

    uint8_t next = table.Current;
    uint8_t action = kActionNone;
    if (table.LeaveHook) {
        table.LeaveHook(next, action);
        CheckHookField(next, true);
    }
    if (next == 0)
        target = table.Current;  // back into the field just left
    else if (next != table.Current)
        target = next;
    Do_Hook_Action(action);
    if (done_) return;

    if (target == 0) {  // a link of 0 leaves the form
        done_ = true;
        return;
    }
    EnterField(target);
    if (done_) return;
    if (table.Current < 1 || table.Current > table.FieldCount) return;

    InputField& field = Field(table.Current);
    Show_Field_Active(table.Current);
    if (field.MessageColumn <= 80) Show_Message(table.Current);
    view_.PlaceCursor(field);
}

void FormEngine::Do_Hook_Action(uint8_t code) {
    switch (code) {
        case kActionReloadField: {
            const uint8_t current = Active().Current;
            Reload_Field(current);
            Show_Field_Inactive(current);
            break;
        }
        case kActionShowAll: Show_All_Fields(); break;
        case kActionShowAllAndLeave:
            Show_All_Fields();
            done_ = true;
            break;
        default: break;
    }
}

void FormEngine::Accept_Form() {
    const uint8_t current = Active().Current;
    if (Validate_Field(current) != 0) return;
    Store_Field(current);
    done_ = true;
}

}  // namespace vd::form
