/*
 * Applies cursor moves and edits to one field, and decides whether a typed key may enter it. Two
 * cursor coordinates are kept in step: CursorIndex counts characters of Value, while CursorColumn
 * is a screen column that skips the fixed characters of the mask. The edit functions consult
 * neither the mask nor the key sets, so ClassifyTypedKey has to be asked first and its key, not
 * the raw one, passed on. In a right-aligned field the text grows to the left, so edits there
 * change the index and leave the column alone.
 */
#include "editor/form/field_model.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "editor/form/form_text.h"

namespace vd::form {

namespace {

constexpr std::array<uint8_t, 15> kAlwaysKeys = {8, 9, 13, 27, 143, 146, 160, 200, 203, 205, 208, 210, 211, 243, 244};

// Letters a "@" position takes besides A-Z and a-z: u, a, A, o, O, U with
// umlaut and sharp s, by their codes in the PC character set.
constexpr std::string_view kExtraLetters = "\x81\x84\x8E\x94\x99\x9A\xE1";

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The cursor's mask position is CursorColumn - Column + 1, so the search starts one further. With
// Column 10, mask "##.##" and the cursor in column 11, it starts at position 3, skips the point
// and lands on position 4, column 13.
void StepColumnRight(InputField& field) {
    // To the next placeholder; without one the column stays.
    for (int position = field.CursorColumn - field.Column + 2; position <= static_cast<int>(field.Mask.size());
         ++position) {
        if (position >= 1 && IsInputPlaceholder(field.Mask[static_cast<size_t>(position - 1)])) {
            field.CursorColumn = static_cast<uint8_t>(field.Column - 1 + position);
            return;
        }
    }
}

void StepColumnLeft(InputField& field) {
    // This is the position just before the cursor. The limit to the mask's length keeps the index
    // below in range when the cursor stands beyond the mask.
    const int start = std::min<int>(field.CursorColumn - field.Column, static_cast<int>(field.Mask.size()));
    for (int position = start; position >= 1; --position) {
        if (IsInputPlaceholder(field.Mask[static_cast<size_t>(position - 1)])) {
            field.CursorColumn = static_cast<uint8_t>(field.Column - 1 + position);
            return;
        }
    }
}

}  // namespace

bool IsAlwaysKey(uint8_t key) { return std::find(kAlwaysKeys.begin(), kAlwaysKeys.end(), key) != kAlwaysKeys.end(); }

uint8_t Count_Input_Positions(std::string_view mask) {
    return static_cast<uint8_t>(std::count_if(mask.begin(), mask.end(), IsInputPlaceholder));
}

// Characters without a placeholder are dropped: the tail of the value when filling from the left,
// its front when filling from the right. With "123", mask "##.##" and fill "_", the left-aligned
// result is "12.3_" and the right-aligned one "_1.23".
std::string Merge_Mask(std::string_view value, std::string_view mask, bool rightAligned, char fillChar) {
    std::string shown(mask);
    if (!rightAligned) {
        size_t k = 0;
        for (char& c : shown) {
            if (!IsInputPlaceholder(c)) continue;
            c = k < value.size() ? value[k] : fillChar;
            ++k;
        }
    } else {
        size_t left = value.size();
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            if (!IsInputPlaceholder(*it)) continue;
            *it = left > 0 ? value[--left] : fillChar;
        }
    }
    return shown;
}

bool MaskTakes(char placeholder, uint8_t key) {
    switch (placeholder) {
        case '#': return std::string_view("-.0123456789Ee").find(static_cast<char>(key)) != std::string_view::npos;
        case '@':
            return key == ' ' || key == ',' || key == '.' || key == ':' || key == ';' || IsLetter(key) ||
                   kExtraLetters.find(static_cast<char>(key)) != std::string_view::npos;
        case '*':
        case '!': return true;
        default: return false;
    }
}

char MaskCharAtCursor(const InputField& field) {
    const int position = field.CursorColumn - field.Column + 1;
    if (position < 1 || position > static_cast<int>(field.Mask.size())) return 0;
    return field.Mask[static_cast<size_t>(position - 1)];
}

// The order of the tests decides between silence and a beep: a key that both the key sets and the
// mask would reject gives Ignore, because the sets are asked first.
TypedKey ClassifyTypedKey(const InputField& field, uint8_t key) {
    const char mask = MaskCharAtCursor(field);
    // A field without input positions (or a cursor off its mask) takes nothing.
    if (!IsInputPlaceholder(mask)) return {TypedKey::Verdict::Refuse, key};
    // Upper-casing comes before the set tests, so under "!" an AcceptSet must hold "A" to let a
    // typed "a" through. Letters outside a-z keep their code.
    if (mask == '!' && key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    if (!IsOnlyNul(field.Options.AcceptSet) && !field.Options.AcceptSet.test(key)) return {TypedKey::Verdict::Ignore, key};
    if (!IsOnlyNul(field.Options.RefuseSet) && field.Options.RefuseSet.test(key)) return {TypedKey::Verdict::Ignore, key};
    if (!MaskTakes(mask, key)) return {TypedKey::Verdict::Refuse, key};
    return {TypedKey::Verdict::Take, key};
}

// A left-aligned cursor may stand one place after the last character, where typing appends; a
// right-aligned one stops on the last character. With the value "ab" and a capacity of 5 the index
// stops at 3 or at 2. Capacity bounds both.
void Cursor_Right(InputField& field) {
    const size_t index = field.CursorIndex;
    const bool moves = field.Options.RightAligned ? (index < field.Value.size() && index < field.Capacity)
                                          : (index <= field.Value.size() && index < field.Capacity);
    if (moves) {
        ++field.CursorIndex;
        StepColumnRight(field);
    }
}

void Cursor_Left(InputField& field) {
    // A right-aligned cursor may also go to index 0, left of the text, but only while a position
    // is free there for another character.
    const bool moves = field.CursorIndex > 1 ||
                       (field.Options.RightAligned && field.CursorIndex == 1 && field.Value.size() < field.Capacity);
    if (moves) {
        --field.CursorIndex;
        StepColumnLeft(field);
    }
}

// Repeats until the column stands still, which happens when Cursor_Left refuses to move or finds
// no placeholder further left.
void Cursor_Home(InputField& field) {
    uint8_t before = 0;
    do {
        before = field.CursorColumn;
        Cursor_Left(field);
    } while (field.CursorColumn != before);
}

void Cursor_To_End(InputField& field) {
    const std::string& mask = field.Mask;
    size_t position = 0;  // in the mask, from 1
    // Right-aligned text ends on the last placeholder whatever its length, so the value sets only
    // the index. A mask without placeholders leaves position at 0, which puts the cursor one
    // column before the field and off its mask.
    if (field.Options.RightAligned) {
        field.CursorIndex = static_cast<uint8_t>(field.Value.size());
        for (size_t i = mask.size(); i > 0; --i) {
            if (IsInputPlaceholder(mask[i - 1])) {
                position = i;
                break;
            }
        }
    } else {
        const size_t index = field.Value.empty() ? 1 : std::min<size_t>(field.Value.size() + 1, field.Capacity);
        field.CursorIndex = static_cast<uint8_t>(index);
        // The placeholder for the next character, or the mask's end.
        const size_t wanted = field.Value.size() + 1;
        size_t seen = 0;
        // Stays at the mask's end when the value fills every placeholder; the loop at the bottom
        // then walks back over fixed characters. A full "(##)" starts at 4 and ends on 3, while
        // "12" in "##.##" finds its third placeholder at 4.
        position = mask.size();
        for (size_t i = 0; i < mask.size(); ++i) {
            if (IsInputPlaceholder(mask[i]) && ++seen == wanted) {
                position = i + 1;
                break;
            }
        }
        while (position > 0 && !IsInputPlaceholder(mask[position - 1])) --position;
    }
    field.CursorColumn = static_cast<uint8_t>(field.Column - 1 + position);
}

bool Insert_Char(InputField& field, char c) {
    if (field.Value.size() < field.Capacity) {
        if (field.Options.RightAligned) {
            // The new character goes in after the one under the cursor and becomes the current
            // one. The text shifts left by one, so the column already points at it.
            ++field.CursorIndex;
            InsertAt(field.Value, field.CursorIndex, c);
        } else {
            // The insertion must come before the move: at the end of the text the index is size +
            // 1, and Cursor_Right moves on only once the value has grown.
            InsertAt(field.Value, field.CursorIndex, c);
            Cursor_Right(field);
        }
        return true;
    }
    // A full field with one position swaps its character and leaves the cursor where it is.
    if (field.Capacity == 1) {
        field.Value = std::string(1, c);
        return true;
    }
    return false;
}

void Overwrite_Char(InputField& field, char c) {
    // At index 0 no character lies under the cursor, so the new one is put in front of the text
    // and appears in the cursor's column.
    if (field.Options.RightAligned && field.CursorIndex == 0) {
        InsertAt(field.Value, 1, c);
        field.CursorIndex = 1;
        return;
    }
    DeleteAt(field.Value, field.CursorIndex);
    InsertAt(field.Value, field.CursorIndex, c);
    Cursor_Right(field);
}

void Delete_Char(InputField& field) {
    if (field.CursorIndex == 0) return;
    DeleteAt(field.Value, field.CursorIndex);
    // The characters to the left shift right into the gap, so the same column now shows the
    // previous character. Deleting "2" from "123" at index 2 leaves "13" with index 1, on the "1".
    if (field.Options.RightAligned) --field.CursorIndex;
}

void Backspace_Char(InputField& field) {
    if (field.CursorIndex <= 1) return;
    // Right-aligned, the current character keeps its column and only its index drops.
    // Left-aligned, the cursor first moves onto the character to be removed, so the deletion uses
    // the new index.
    if (field.Options.RightAligned) {
        DeleteAt(field.Value, field.CursorIndex - 1);
        --field.CursorIndex;
    } else {
        Cursor_Left(field);
        DeleteAt(field.Value, field.CursorIndex);
    }
}

void Apply_Field_Defaults(InputField& field, const FieldOptions& options) {
    // The options must be in place first, since Cursor_To_End reads RightAligned from them.
    field.Options = options;
    Cursor_To_End(field);
    field.Prepared = true;
}

}  // namespace vd::form
