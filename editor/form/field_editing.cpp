#include <string_view>

#include "form_engine.h"
#include "form_text.h"
#include "string_format.h"

namespace vd::form {

namespace {

// Letters a "@" position takes besides A-Z and a-z: u, a, A, o, O, U with
// umlaut and sharp s, by their codes in the PC character set.
constexpr std::string_view kExtraLetters = "\x81\x84\x8E\x94\x99\x9A\xE1";

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool MaskTakes(char mask, uint8_t key) {
    switch (mask) {
        case '#': return std::string_view("-.0123456789Ee").find(static_cast<char>(key)) != std::string_view::npos;
        case '@':
            return key == ' ' || key == ',' || key == '.' || key == ':' || key == ';' || IsLetter(key) ||
                   kExtraLetters.find(static_cast<char>(key)) != std::string_view::npos;
        case '*':
        case '!': return true;
        default: return false;
    }
}

}  // namespace

char FormEngine::MaskCharAtCursor(const InputField& field) const {
    const int position = field.CursorColumn - field.Column + 1;
    if (position < 1 || position > static_cast<int>(field.Mask.size())) return 0;
    return field.Mask[static_cast<size_t>(position - 1)];
}

void FormEngine::StepColumnRight(InputField& field) {
    // To the next placeholder; without one the column stays.
    for (int position = field.CursorColumn - field.Column + 2; position <= static_cast<int>(field.Mask.size());
         ++position) {
        if (position >= 1 && IsInputPlaceholder(field.Mask[static_cast<size_t>(position - 1)])) {
            field.CursorColumn = static_cast<uint8_t>(field.Column - 1 + position);
            return;
        }
    }
}

void FormEngine::StepColumnLeft(InputField& field) {
    const int start = std::min<int>(field.CursorColumn - field.Column, static_cast<int>(field.Mask.size()));
    for (int position = start; position >= 1; --position) {
        if (IsInputPlaceholder(field.Mask[static_cast<size_t>(position - 1)])) {
            field.CursorColumn = static_cast<uint8_t>(field.Column - 1 + position);
            return;
        }
    }
}

void FormEngine::Type_Char(uint8_t key) {
    FieldTable& table = Active();
    InputField& field = Field(table.Current);
    const char mask = MaskCharAtCursor(field);
    // A field without input positions (or a cursor off its mask) takes nothing.
    if (!IsInputPlaceholder(mask)) {
        Error_Beep();
        return;
    }
    if (mask == '!' && key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    if (!IsOnlyNul(field.AcceptSet) && !field.AcceptSet.test(key)) return;
    if (!IsOnlyNul(field.RefuseSet) && field.RefuseSet.test(key)) return;
    if (!MaskTakes(mask, key)) {
        Error_Beep();
        return;
    }
    if (firstKey_) {
        if (field.ClearOnFirstKey) Clear_Field(table.Current);
        firstKey_ = false;
    }
    if (table.InsertMode)
        Insert_Char(static_cast<char>(key));
    else
        Overwrite_Char(static_cast<char>(key));
}

void FormEngine::Insert_Char(char c) {
    InputField& field = Field(Active().Current);
    if (field.Value.size() < field.Capacity) {
        if (field.RightAligned) {
            ++field.CursorIndex;
            InsertAt(field.Value, field.CursorIndex, c);
        } else {
            InsertAt(field.Value, field.CursorIndex, c);
            Cursor_Right();
        }
    } else if (field.Capacity == 1) {
        field.Value = std::string(1, c);
    } else {
        Error_Beep();
    }
}

void FormEngine::Overwrite_Char(char c) {
    InputField& field = Field(Active().Current);
    if (field.RightAligned && field.CursorIndex == 0) {
        InsertAt(field.Value, 1, c);
        field.CursorIndex = 1;
        return;
    }
    DeleteAt(field.Value, field.CursorIndex);
    InsertAt(field.Value, field.CursorIndex, c);
    Cursor_Right();
}

void FormEngine::Cursor_Right() {
    InputField& field = Field(Active().Current);
    const size_t index = field.CursorIndex;
    const bool moves = field.RightAligned ? (index < field.Value.size() && index < field.Capacity)
                                          : (index <= field.Value.size() && index < field.Capacity);
    if (moves) {
        ++field.CursorIndex;
        StepColumnRight(field);
    }
    screen_.PlaceCursor(field.CursorColumn, field.Row);
}

void FormEngine::Cursor_Left() {
    InputField& field = Field(Active().Current);
    const bool moves = field.CursorIndex > 1 ||
                       (field.RightAligned && field.CursorIndex == 1 && field.Value.size() < field.Capacity);
    if (moves) {
        --field.CursorIndex;
        StepColumnLeft(field);
    }
    screen_.PlaceCursor(field.CursorColumn, field.Row);
}

void FormEngine::Cursor_Home() {
    InputField& field = Field(Active().Current);
    uint8_t before = 0;
    do {
        before = field.CursorColumn;
        Cursor_Left();
    } while (field.CursorColumn != before);
}

void FormEngine::Delete_Char() {
    InputField& field = Field(Active().Current);
    if (field.CursorIndex == 0) return;
    DeleteAt(field.Value, field.CursorIndex);
    if (field.RightAligned) --field.CursorIndex;
}

void FormEngine::Backspace_Char() {
    InputField& field = Field(Active().Current);
    if (field.CursorIndex <= 1) return;
    if (field.RightAligned) {
        DeleteAt(field.Value, field.CursorIndex - 1);
        --field.CursorIndex;
    } else {
        Cursor_Left();
        DeleteAt(field.Value, field.CursorIndex);
    }
}

void FormEngine::Clear_Field(uint8_t id) {
    Field(id).Value.clear();
    Store_Field(id);
    Cursor_To_End(id);
}

void FormEngine::Erase_All_Entries() {
    Error_Beep();
    const uint8_t key = PromptText("Erase all entries!  Are you sure? (Y/N)");
    if (key != 'Y' && key != 'y') return;
    FieldTable& table = Active();
    for (uint8_t f = 1; f <= table.FieldCount; ++f) Clear_Field(f);
    Show_All_Fields();
    table.Current = 1;
}

uint8_t FormEngine::PromptText(std::string_view text) {
    const FieldTable& table = Active();
    uint8_t key = 0;
    screen_.PromptKey(1, table.PromptRow, table.MessageForeground, table.MessageBackground, CenterStr(text, 80, ' '),
                      key);
    return key;
}

}  // namespace vd::form
