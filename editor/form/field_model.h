#pragma once

// The field model: what a field's keys do to its value and cursor. Pure
// functions on one InputField, with no screen, no table and no bound
// variable, so every rule of the mask and the cursor can be tried alone.
//
// A field holds its input characters in Value and its picture in Mask;
// each of the four placeholders ("!", "#", "*", "@") of the mask stands for
// one input position, every other mask character is shown as it is.
// CursorIndex is the input position of the cursor, from 1; in a
// right-aligned field it counts the characters up to and including the one
// under the cursor (0: the cursor is left of them all). CursorColumn is the
// screen column of the mask position under the cursor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/form/form_types.h"

namespace vd::form {

// Codes that pass a field's AcceptSet in any case.
bool IsAlwaysKey(uint8_t key);

// The display text of a field: value merged into the mask's placeholders,
// from the left or (right aligned) from the right; exactly as long as mask.
std::string Merge_Mask(std::string_view value, std::string_view mask, bool rightAligned, char fillChar);
uint8_t Count_Input_Positions(std::string_view mask);

// Whether a key may go into a placeholder of this kind: "#" digits, signs,
// the point and exponents, "@" letters (with the PC's umlauts and sharp s)
// and a few punctuation marks, "*" and "!" anything.
bool MaskTakes(char placeholder, uint8_t key);

// The mask character under the cursor; 0 when the cursor is off the mask.
char MaskCharAtCursor(const InputField& field);

// What a typed character means for a field.
struct TypedKey {
    enum class Verdict : uint8_t {
        Take,     // goes into the field as `key` (upper case under "!")
        Ignore,   // kept out by the field's key sets, silently
        Refuse,   // no input position under the cursor, or the mask refuses it: beep
    };
    Verdict verdict = Verdict::Take;
    uint8_t key = 0;
};
TypedKey ClassifyTypedKey(const InputField& field, uint8_t key);

// Cursor moves. A move that cannot be made leaves the cursor where it is.
void Cursor_Right(InputField& field);
void Cursor_Left(InputField& field);
void Cursor_Home(InputField& field);
// After the last character (on the last position when the field is full),
// or on the last placeholder of a right-aligned field.
void Cursor_To_End(InputField& field);

// Edits at the cursor. They answer false where the user is to hear a beep.
bool Insert_Char(InputField& field, char c);  // a full field refuses, unless it has one position
void Overwrite_Char(InputField& field, char c);
void Delete_Char(InputField& field);     // the character under the cursor
void Backspace_Char(InputField& field);  // the character before the cursor

// Takes the options every field starts with, and puts the cursor at the end.
void Apply_Field_Defaults(InputField& field, const FieldOptions& options);

}  // namespace vd::form
