#include "editor/form/field_binding.h"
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

// The current field in the active colours, its help message, the cursor.
void FormEngine::ShowEntered() {
    InputField& field = CurrentField();
    view_.Show_Field_Active(field, Active());
    if (field.MessageColumn <= 80) view_.Show_Message(field, Active());
    view_.PlaceCursor(field);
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

    ShowEntered();
    firstKey_ = true;
    CallInsertHook();

    while (!done_) Handle_Key();

    if (CurrentField().MessageColumn <= 80) view_.Hide_Message();
}

// What the keys of a running form do, besides the characters typed into a
// field. An extended code and a plain one of the same value are different
// keys: a plain 200 is a typed character, not Up.
struct FormEngine::KeyAction {
    uint8_t key;
    bool extended;
    void (*act)(FormEngine& engine);
};

const FormEngine::KeyAction* FormEngine::FindKeyAction(uint8_t key, bool extended) {
    static constexpr auto kNext = [](FormEngine& e) { e.Move_To_Field(e.CurrentField().NextLink); };
    static constexpr auto kPrevious = [](FormEngine& e) { e.Move_To_Field(e.CurrentField().PrevLink); };
    static constexpr auto kUp = [](FormEngine& e) { e.Move_To_Field(e.CurrentField().UpLink); };
    static constexpr auto kDown = [](FormEngine& e) { e.Move_To_Field(e.CurrentField().DownLink); };
    static constexpr auto kLeave = [](FormEngine& e) { e.Leave_Form(); };
    static constexpr KeyAction kActions[] = {
        {KeyMouseRightButton, true, kLeave},
        {KeyMouseLeftButton, true, kNext},
        {KeyMouseRight, true, kNext},
        {KeyCtrlRight, true, kNext},
        {KeyMouseLeft, true, kPrevious},
        {KeyCtrlLeft, true, kPrevious},
        {KeyShiftTab, true, kPrevious},
        {KeyMouseUp, true, kUp},
        {KeyUp, true, kUp},
        {KeyMouseDown, true, kDown},
        {KeyDown, true, kDown},
        {KeyDel, true, [](FormEngine& e) { Delete_Char(e.CurrentField()); }},
        {KeyLeft, true, [](FormEngine& e) { Cursor_Left(e.CurrentField()); }},
        {KeyRight, true, [](FormEngine& e) { Cursor_Right(e.CurrentField()); }},
        {KeyHome, true, [](FormEngine& e) { Cursor_Home(e.CurrentField()); }},
        {KeyEnd, true, [](FormEngine& e) { Cursor_To_End(e.CurrentField()); }},
        {KeyAltD, true, [](FormEngine& e) { e.Clear_Field(e.Active().Current); }},
        {KeyAltE, true, [](FormEngine& e) { e.Erase_All_Entries(); }},
        {KeyIns, true,
         [](FormEngine& e) {
             e.Active().InsertMode = !e.Active().InsertMode;
             e.CallInsertHook();
         }},
        {KeyEsc, false, kLeave},
        {KeyBackspace, false, [](FormEngine& e) { Backspace_Char(e.CurrentField()); }},
        {KeyTab, false, kNext},
        {KeyEnter, false, kNext},
    };
    for (const KeyAction& action : kActions)
        if (action.key == key && action.extended == extended) return &action;
    return nullptr;
}

void FormEngine::Handle_Key() {
    FieldTable& table = Active();
    const uint8_t before = table.Current;
    KeyReader& keyboard = view_.Display().Keyboard();
    uint8_t key = keyboard.GetKey();
    const bool extended = keyboard.ExtendedKey();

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
        const KeySet& accepted = CurrentField().Options.AcceptSet;
        if (!IsOnlyNul(accepted) && !accepted.test(key) && !IsAlwaysKey(key)) {
            if (key != 0) Error_Beep();
            return;
        }
    }

    if (key != 0 && !done_) {
        if (const KeyAction* keyAction = FindKeyAction(key, extended))
            keyAction->act(*this);
        else if (extended)
            Error_Beep();
        else if (key >= 32)
            Type_Char(key);
        // Other control characters mean nothing.
    }

    InputField& current = CurrentField();
    view_.Show_Field_Active(current, table);
    view_.PlaceCursor(current);

    if (!firstKey_ && current.Options.AutoAdvance && current.CursorIndex == current.Capacity &&
        current.Value.size() == current.Capacity && table.InsertMode && key >= 32 && key <= 126)
        Move_To_Field(current.NextLink);

    firstKey_ = table.Current != before;
    lastKey_ = key;
}

void FormEngine::Move_To_Field(uint8_t target) {
    FieldTable& table = Active();
    if (Validate_Field() != Validation::Valid) return;
    InputField& left = CurrentField();
    Store_Field(left, table.FillChar);
    view_.Show_Field_Inactive(left, table);
    if (left.MessageColumn <= 80) view_.Hide_Message();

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
    ShowEntered();
}

void FormEngine::Do_Hook_Action(uint8_t code) {
    switch (code) {
        case kActionReloadField: {
            InputField& field = CurrentField();
            Reload_Field(field);
            view_.Show_Field_Inactive(field, Active());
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

uint8_t FormEngine::Prompt(std::string_view text) {
    Error_Beep();
    return view_.Prompt(Active(), text);
}

void FormEngine::Accept_Form() {
    if (Validate_Field() != Validation::Valid) return;
    Store_Field(CurrentField(), Active().FillChar);
    done_ = true;
}

// Esc or the right button: the form ends unsaved where the table allows it.
void FormEngine::Leave_Form() {
    if (Active().EscAllowed)
        done_ = true;
    else
        Error_Beep();
}

}  // namespace vd::form
