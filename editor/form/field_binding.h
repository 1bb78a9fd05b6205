#pragma once

// Binding: a field and the program's variable behind it. Formatting the
// variable as the field's value, storing the value back and checking it
// against the field's kind and limits are pure functions of the field (and
// the table's fill character where the mask is read back); the check gives
// a verdict and leaves the prompting to the running form.

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/form/form_types.h"

namespace vd::form {

// Binds a field to a variable of its kind. The first binding of a field
// gives it the options in `defaults`; every binding takes the variable's
// value and puts the cursor at its end. A text variable is a string and
// the number of characters it can hold.
void BindText(InputField& field, std::string& variable, size_t capacity, std::string_view mask,
              const FieldOptions& defaults);
// Maximum 0 or below the minimum means 255; a minimum above the maximum
// then means 0. An empty mask is "###".
void BindByte(InputField& field, uint8_t& variable, std::string_view mask, uint8_t minimum, uint8_t maximum,
              const FieldOptions& defaults);
// The other kinds follow the same pattern: a maximum below the minimum (or
// 0 for the unsigned kinds) opens the field to the whole range of its
// type; an empty mask is as many "#" as the widest number needs.
void BindWord(InputField& field, uint16_t& variable, std::string_view mask, uint16_t minimum, uint16_t maximum,
              const FieldOptions& defaults);
void BindInteger(InputField& field, int16_t& variable, std::string_view mask, int16_t minimum, int16_t maximum,
                 const FieldOptions& defaults);
void BindLong(InputField& field, int32_t& variable, std::string_view mask, int32_t minimum, int32_t maximum,
              const FieldOptions& defaults);
void BindReal(InputField& field, double& variable, std::string_view mask, double minimum, double maximum,
              uint8_t decimals, const FieldOptions& defaults);
// A DayNumber; format 1-6 (another code counts as 1); an empty mask is the
// format's pattern with "#" for its digits; maximum 0 or below the minimum
// means 31 December 2078.
void BindDate(InputField& field, uint16_t& variable, std::string_view mask, uint8_t format, uint16_t minimum,
              uint16_t maximum, const FieldOptions& defaults);

// The bound variable as the field's input characters (a blank for zero
// when BlankZero is set; no decimal point, which the mask shows).
std::string Format_Field(const InputField& field);

// Writes the field's value into the bound variable (a text cut to what the
// variable holds; an empty number is 0).
void Store_Field(const InputField& field, char fillChar);

// The verdict on a field's value.
struct FieldCheck {
    enum class Verdict : uint8_t {
        Valid,
        EmptyText,   // a text field that may not be empty: a beep
        BadNumber,   // "Invalid number" prompt
        BadDate,     // the date format prompt
        OutOfRange,  // the range prompt, with the limits as the field shows them
    };
    Verdict verdict = Verdict::Valid;
    std::string lowest, highest;  // for OutOfRange
    uint8_t dateFormat = 0;       // for BadDate
};
FieldCheck CheckField(const InputField& field, char fillChar);

}  // namespace vd::form
