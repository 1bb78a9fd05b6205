#pragma once

// The records of the form engine: one FieldTable per form, one InputField
// per field, and the engine-wide option defaults. The engine object
// (form_engine.h) owns them; these are plain data.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace vd::form {

inline constexpr uint8_t kMaxTables = 10;
inline constexpr uint8_t kMaxInputFields = 45;  // MaxInputFields
inline constexpr size_t kFieldTextCapacity = 80;  // Value, Mask and Message
inline constexpr uint8_t kNoMessageColumn = 81;   // a MessageColumn above 80: no message

// A set of the 256 byte values. The set holding only character 0 means
// "not used": as AcceptSet it accepts every key, as RefuseSet it refuses none.
using KeySet = std::bitset<256>;
KeySet OnlyNul();
bool IsOnlyNul(const KeySet& set);
KeySet KeySetOf(std::initializer_list<uint8_t> keys);

// The four mask characters that each stand for one input position.
bool IsInputPlaceholder(char c);

// The program's variable behind a field, with what its kind needs: the
// limits of a number or a date (maximum and minimum, in the variable's own
// type) and a date's format 1-6. One alternative a kind, so that a field's
// kind and its variable cannot disagree; Store_Field writes the variable
// and Format_Field reads it.
struct TextBinding {
    std::string* text = nullptr;
    size_t capacity = 0;  // the characters the variable holds
};
template <class Whole>
struct WholeBinding {
    Whole* variable = nullptr;
    Whole minimum = 0, maximum = 0;
};
using ByteBinding = WholeBinding<uint8_t>;
using WordBinding = WholeBinding<uint16_t>;
using IntegerBinding = WholeBinding<int16_t>;
using LongBinding = WholeBinding<int32_t>;
struct RealBinding {
    double* variable = nullptr;
    double minimum = 0, maximum = 0;
};
struct DateBinding {
    uint16_t* variable = nullptr;  // a DayNumber
    uint8_t format = 1;
    uint16_t minimum = 0, maximum = 0;
};
// monostate: no variable bound yet.
using Binding =
    std::variant<std::monostate, TextBinding, ByteBinding, WordBinding, IntegerBinding, LongBinding, RealBinding, DateBinding>;

// Options every field takes over at its first binding.
struct FieldOptions {
    bool AllowEmpty = true;
    bool BlankZero = true;
    bool RightAligned = false;
    bool ClearOnFirstKey = false;
    bool AutoAdvance = false;
    KeySet AcceptSet = OnlyNul();
    KeySet RefuseSet = OnlyNul();
};

struct InputField {
    uint8_t UpLink = 0, DownLink = 0, PrevLink = 0, NextLink = 0;  // 0 leaves the form
    uint8_t Column = 0, Row = 0;                                   // of the first mask character; 0 = not placed
    std::string Message;
    uint8_t MessageColumn = kNoMessageColumn;  // 0 centred, above 80 no message
    uint8_t MessageRow = 0;
    uint8_t CursorColumn = 0;
    uint8_t CursorIndex = 0;  // where the next character goes, from 1 (0 in a right-aligned field)
    uint8_t Capacity = 0;     // placeholders in Mask
    std::string Value;        // input characters only
    std::string Mask;
    uint8_t Decimals = 0;  // of a real; 255: as many as needed
    FieldOptions Options;
    bool Prepared = false;  // the options have been applied
    Binding Bound;
};

// Hooks: the engine's extension points. The in-out arguments are set by
// the engine before each call (field := Current, action := 0).
using LeaveHookFn = std::function<void(uint8_t& next, uint8_t& action)>;
using EnterHookFn = std::function<void(uint8_t& field, uint8_t& action)>;
using KeyHookFn = std::function<void(uint8_t& key, uint8_t& field, uint8_t& action)>;
// Empty means the default: an underline cursor while inserting, a block otherwise.
using InsertHookFn = std::function<void(bool insertOn)>;

// Hook action codes.
inline constexpr uint8_t kActionNone = 0;
inline constexpr uint8_t kActionReloadField = 1;
inline constexpr uint8_t kActionShowAll = 2;
inline constexpr uint8_t kActionShowAllAndLeave = 99;

struct FieldTable {
    // Fields[0] belongs to no field; 1..FieldCount are the fields.
    std::array<std::unique_ptr<InputField>, kMaxInputFields + 1> Fields;
    uint8_t ActiveForeground = 15, ActiveBackground = 1;
    uint8_t InactiveForeground = 1, InactiveBackground = 7;
    uint8_t MessageForeground = 14, MessageBackground = 4;
    uint8_t FieldCount = kMaxInputFields;
    uint8_t Current = 1;
    bool EscAllowed = true;
    bool FieldsCreated = false;
    bool Displayed = false;
    bool BeepOn = true;
    char FillChar = static_cast<char>(250);
    uint8_t PromptRow = 24;
    bool InsertMode = true;
    LeaveHookFn LeaveHook;  // empty: does nothing
    EnterHookFn EnterHook;
    KeyHookFn KeyHook;
    InsertHookFn InsertHook;
    uint8_t AcceptKey = 196;  // KeyF10
};

}  // namespace vd::form
