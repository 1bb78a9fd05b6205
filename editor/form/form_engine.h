#pragma once

// The form engine: tables of input fields bound to the program's variables
// through masks, run as a form with the movement keys, help messages,
// validation prompts and hooks.
//
// The engine is split along its concerns:
//   form_types.h     the records (FieldTable, InputField, options, bindings, hooks);
//   field_model.h    what keys do to one field's value and cursor (pure);
//   field_binding.h  the bound variable: format, store, check (pure);
//   form_view.h      drawing fields, messages and prompts on the Screen;
//   FormEngine       the tables and their definition errors
//                    (form_definition.cpp), binding and showing all fields
//                    (form_binding.cpp), the keys that reach beyond one
//                    field (field_editing.cpp), and the input loop that
//                    reads keys, acts on them by a table, calls the hooks
//                    and moves between fields (form_loop.cpp).
//
// All of the engine's state lives in one FormEngine object, which draws on
// and reads keys from one Screen; two engines on two screens are
// independent. A definition error shows its numbered text on row 12, waits
// for a key and ends the program by throwing ProgramExit{10, text}, so the
// terminal is restored while the stack unwinds.
//
// A program defines a form in this order:
//     engine.Create_Tables(1); engine.Activate_Table(1); engine.Create_Fields(n);
//     engine.Set_Colours(...);                 // any time after Create_Tables
//     for each field: Add_Field, a binding (Set_String_Field, Set_Byte_Field, ...), Add_Message
//     engine.Edit_Fields(1);                   // then read engine.LastKey()
// The bound variables belong to the program and must outlive the form.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/short_string.h"
#include "editor/form/form_heap.h"
#include "editor/form/form_types.h"
#include "editor/form/form_view.h"
#include "editor/screen/screen.h"

namespace vd::form {

// The text of a definition error of the given code and number.
std::string ErrorText(uint8_t code, double number, size_t available);

class FormEngine {
public:
    explicit FormEngine(Screen& screen, FormHeap heap = FormHeap());
    FormEngine(const FormEngine&) = delete;
    FormEngine& operator=(const FormEngine&) = delete;

    // Definition.
    void Create_Tables(uint8_t count);
    void Activate_Table(uint8_t number);
    void Create_Fields(uint8_t count);
    void Add_Field(uint8_t id, uint8_t up, uint8_t down, uint8_t previous, uint8_t next, uint8_t column, uint8_t row);
    void Add_Message(uint8_t id, uint8_t column, uint8_t row, std::string_view text);
    void Set_Colours(uint8_t activeFg, uint8_t activeBg, uint8_t inactiveFg, uint8_t inactiveBg, uint8_t messageFg,
                     uint8_t messageBg);

    // Binding (field_binding.h tells the rules of each kind).
    void Set_String_Field(uint8_t id, std::string& variable, size_t capacity, std::string_view mask);
    template <size_t N>
    void Set_String_Field(uint8_t id, ShortString<N>& variable, std::string_view mask) {
        Set_String_Field(id, variable.text, N, mask);
    }
    void Set_Byte_Field(uint8_t id, uint8_t& variable, std::string_view mask, uint8_t minimum, uint8_t maximum);
    void Set_Word_Field(uint8_t id, uint16_t& variable, std::string_view mask, uint16_t minimum, uint16_t maximum);
    void Set_Integer_Field(uint8_t id, int16_t& variable, std::string_view mask, int16_t minimum, int16_t maximum);
    void Set_Long_Field(uint8_t id, int32_t& variable, std::string_view mask, int32_t minimum, int32_t maximum);
    void Set_Real_Field(uint8_t id, double& variable, std::string_view mask, double minimum, double maximum,
                        uint8_t decimals);
    void Set_Date_Field(uint8_t id, uint16_t& variable, std::string_view mask, uint8_t format, uint16_t minimum,
                        uint16_t maximum);

    // Options of fields bound from now on, and of the active table (its
    // colours, keys and hooks).
    FieldOptions& FieldDefaults() { return defaults_; }
    FieldTable& Active();           // the active table; code 14 when there is none
    InputField& Field(uint8_t id);  // the field of the active table; codes 3 and 4

    // Every field reloaded from its variable and drawn inactive.
    void Show_All_Fields();

    // A one-line prompt of the program's own on the active table's prompt
    // row, after the error beep, shown until a key comes: the key (whether
    // it is extended, the keyboard tells).
    uint8_t Prompt(std::string_view text);

    // Runs the form from field `start` until it is left or accepted.
    void Edit_Fields(uint8_t start);

    // Engine state.
    uint8_t LastKey() const { return lastKey_; }
    bool Done() const { return done_; }
    bool TablesCreated() const { return tablesCreated_; }
    uint8_t TableCount() const { return tableCount_; }
    uint8_t ActiveTable() const { return activeTable_; }
    const FormHeap& Heap() const { return heap_; }

private:
    // Definition (form_definition.cpp).
    void Check_Field_ID(uint8_t id);
    [[noreturn]] void Report_Error(double number, uint8_t code);
    template <class T>
    std::unique_ptr<T> AllocateRecord();

    // The field being edited, of the active table.
    InputField& CurrentField() { return Field(Active().Current); }
    // The field's value taken again from its variable, the cursor at its end.
    static void Reload_Field(InputField& field);
    void Error_Beep() { view_.Error_Beep(Active()); }

    // Editing (field_editing.cpp).
    enum class Validation : uint8_t {
        Valid,
        Invalid,   // the field stays for correction
        Reloaded,  // invalid, and Esc at the prompt gave it its variable's value again
    };
    void Type_Char(uint8_t key);
    void Clear_Field(uint8_t id);
    void Erase_All_Entries();
    Validation Validate_Field();

    // The running form (form_loop.cpp).
    struct KeyAction;
    static const KeyAction* FindKeyAction(uint8_t key, bool extended);
    void Handle_Key();
    void Move_To_Field(uint8_t target);
    void Do_Hook_Action(uint8_t code);
    void Accept_Form();
    void Leave_Form();
    void CallInsertHook();
    void EnterField(uint8_t f);
    void ShowEntered();
    void CheckHookField(uint8_t f, bool allowZero);

    FormView view_;
    FormHeap heap_;

    std::array<std::unique_ptr<FieldTable>, kMaxTables + 1> tables_;  // 1..10
    uint8_t activeTable_ = 1;
    bool tablesCreated_ = false;
    uint8_t tableCount_ = 0;
    uint8_t lastKey_ = 0;
    bool firstKey_ = false;
    FieldOptions defaults_;
    bool done_ = false;  // the running form is to end
};

}  // namespace vd::form
