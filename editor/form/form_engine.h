#pragma once

// The form engine: tables of input fields bound to the program's variables
// through masks, run as a form with the movement keys, help messages,
// validation prompts and hooks.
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

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "form_heap.h"
#include "form_types.h"
#include "screen.h"
#include "short_string.h"

namespace vd::form {

// Codes that pass a field's AcceptSet in any case.
bool IsAlwaysKey(uint8_t key);

// The display text of a field: value merged into the mask's placeholders,
// from the left or (right aligned) from the right; exactly as long as mask.
std::string MergeMask(std::string_view value, std::string_view mask, bool rightAligned, char fillChar);
uint8_t CountInputPositions(std::string_view mask);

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
    void Check_Field_ID(uint8_t id);
    [[noreturn]] void Report_Error(double number, uint8_t code);

    // Binding. A text variable is a string and the number of characters it
    // can hold; what is stored into it is cut to that many.
    void Set_String_Field(uint8_t id, std::string& variable, size_t capacity, std::string_view mask);
    template <size_t N>
    void Set_String_Field(uint8_t id, ShortString<N>& variable, std::string_view mask) {
        Set_String_Field(id, variable.text, N, mask);
    }
    // Maximum 0 or below the minimum means 255; a minimum above the
    // maximum then means 0. An empty mask is "###".
    void Set_Byte_Field(uint8_t id, uint8_t& variable, std::string_view mask, uint8_t minimum, uint8_t maximum);
    // The other kinds follow the same pattern: a maximum below the minimum
    // (or 0 for the unsigned kinds) opens the field to the whole range of
    // its type; an empty mask is as many "#" as the widest number needs.
    void Set_Word_Field(uint8_t id, uint16_t& variable, std::string_view mask, uint16_t minimum, uint16_t maximum);
    void Set_Integer_Field(uint8_t id, int16_t& variable, std::string_view mask, int16_t minimum, int16_t maximum);
    void Set_Long_Field(uint8_t id, int32_t& variable, std::string_view mask, int32_t minimum, int32_t maximum);
    void Set_Real_Field(uint8_t id, double& variable, std::string_view mask, double minimum, double maximum,
                        uint8_t decimals);
    // A DayNumber; format 1-6 (another code counts as 1); an empty mask is
    // the format's pattern with "#" for its digits; maximum 0 or below the
    // minimum means 31 December 2078.
    void Set_Date_Field(uint8_t id, uint16_t& variable, std::string_view mask, uint8_t format, uint16_t minimum,
                        uint16_t maximum);

    // Options of fields bound from now on, and of the active table.
    FieldOptions& FieldDefaults() { return defaults_; }
    FieldTable& Active();  // the active table; code 14 when there is none
    InputField& Field(uint8_t id);  // Check_Field_ID, then the field

    // Display (used by the running form; public for programs and tests).
    void Apply_Field_Defaults(uint8_t id);
    std::string Format_Field(uint8_t id);
    std::string Merge_Mask(std::string_view value, std::string_view mask, bool rightAligned);
    void Cursor_To_End(uint8_t id);
    void Show_Field_Active(uint8_t id);
    void Show_Field_Inactive(uint8_t id);
    void Show_All_Fields();
    void Show_Message(uint8_t id);
    void Hide_Message(uint8_t id);
    void Error_Beep();

    // Editing the current field.
    void Type_Char(uint8_t key);
    void Insert_Char(char c);
    void Overwrite_Char(char c);
    void Delete_Char();
    void Backspace_Char();
    void Cursor_Left();
    void Cursor_Right();
    void Cursor_Home();
    void Clear_Field(uint8_t id);
    void Erase_All_Entries();
    uint8_t Validate_Field(uint8_t id);  // 0 valid, 1 invalid, 2 invalid and reloaded
    void Store_Field(uint8_t id);
    uint8_t Invalid_Number_Prompt();
    uint8_t Date_Format_Prompt(uint8_t format);
    uint8_t Range_Prompt(std::string_view lowest, std::string_view highest);

    // The form.
    void Edit_Fields(uint8_t start);
    void Handle_Key();
    void Move_To_Field(uint8_t target);
    void Do_Hook_Action(uint8_t code);
    void Accept_Form();

    // Engine state.
    uint8_t LastKey() const { return lastKey_; }
    bool FirstKey() const { return firstKey_; }
    bool Done() const { return done_; }
    bool TablesCreated() const { return tablesCreated_; }
    uint8_t TableCount() const { return tableCount_; }
    uint8_t ActiveTable() const { return activeTable_; }
    const FormHeap& Heap() const { return heap_; }
    Screen& Display() { return screen_; }

private:
    template <class T>
    std::unique_ptr<T> AllocateRecord();
    void BindNumber(uint8_t id, FieldKind kind, Target target, std::string_view mask, std::string_view emptyMask);
    uint8_t WholeNumberCheck(uint8_t id, int32_t lowest, int32_t highest, size_t lengthLimit, std::string_view limitText);
    uint8_t RealNumberCheck(uint8_t id);
    uint8_t DateCheck(uint8_t id);
    uint8_t ReloadOnEsc(uint8_t id, uint8_t key);
    std::string RealText(const InputField& field);
    void CallInsertHook();
    void EnterField(uint8_t f);
    void CheckHookField(uint8_t f, bool allowZero);
    uint8_t PromptText(std::string_view text);
    char MaskCharAtCursor(const InputField& field) const;
    void StepColumnRight(InputField& field);
    void StepColumnLeft(InputField& field);

    Screen& screen_;
    FormHeap heap_;

    std::array<std::unique_ptr<FieldTable>, kMaxTables + 1> tables_;  // 1..10
    uint8_t activeTable_ = 1;
    bool tablesCreated_ = false;
    uint8_t tableCount_ = 0;
    uint8_t lastKey_ = 0;
    bool firstKey_ = false;
    FieldOptions defaults_;

    // The running form.
    bool done_ = false;
    // What lay under the help message on the screen: which cells, and them.
    struct SavedCells {
        uint8_t column = 0, row = 0, count = 0;
        std::array<uint8_t, 2 * 80> cells{};
    } messageArea_;
};

}  // namespace vd::form
