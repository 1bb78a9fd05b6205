/*
 * Checks the text of a field against its kind and range, and writes it to the bound variable.
 * Validate_Field picks the check by Kind; a failed number or date check shows a prompt and hands
 * the answering key to ReloadOnEsc, which decides between correction and restoring the variable's
 * value. Store_Field repeats none of the range checks, so a value has to pass Validate_Field
 * before it is stored. Both read real numbers through RealText and therefore see the same digits
 * and point.
 */
#include <string>

#include "date_convert.h"
#include "form_engine.h"
#include "form_text.h"
#include "number_convert.h"
#include "number_parse.h"
#include "string_format.h"

namespace vd::form {

namespace {

constexpr uint8_t kValid = 0;
constexpr uint8_t kInvalid = 1;
constexpr uint8_t kReloaded = 2;
constexpr uint8_t kEsc = 27;

}  // namespace

// An empty field that allows it passes before its kind is looked at, so its range is not tested.
// An empty text field that does not allow it gets a beep without a prompt, and so no chance to
// reload with Esc.
uint8_t FormEngine::Validate_Field(uint8_t id) {
    InputField& field = Field(id);
    if (field.Value.empty() && field.AllowEmpty) return kValid;
    switch (field.Kind) {
        case FieldKind::Text:
            if (!field.Value.empty()) return kValid;
            Error_Beep();
            return kInvalid;
        case FieldKind::Byte: return WholeNumberCheck(id, field.MinValue, field.MaxValue, 2, "255");
        case FieldKind::Word: return WholeNumberCheck(id, field.MinValue, field.MaxValue, 4, "65535");
        case FieldKind::Integer: return WholeNumberCheck(id, field.MinValue, field.MaxValue, 5, "32767");
        case FieldKind::LongInt: return WholeNumberCheck(id, field.MinValue, field.MaxValue, 11, "2147483647");
        case FieldKind::Real: return RealNumberCheck(id);
        case FieldKind::Date: return DateCheck(id);
        case FieldKind::None: break;
    }
    return kValid;
}

// Esc discards what was typed and formats the field anew from its variable; other keys leave the
// text standing for correction. The caller can tell the two apart by kReloaded and kInvalid.
uint8_t FormEngine::ReloadOnEsc(uint8_t id, uint8_t key) {
    if (key != kEsc) return kInvalid;
    Field(id).Value = CutText(Format_Field(id));
    Cursor_To_End(id);
    return kReloaded;
}

// Besides the numeric bounds, a value longer than lengthLimit is compared with limitText as text.
// For a byte, "300" has more than 2 characters and sorts after "255", so it is refused. For an
// integer, "-32768" has more than 5, but "-" sorts before "3", so the bounds alone decide.
uint8_t FormEngine::WholeNumberCheck(uint8_t id, int32_t lowest, int32_t highest, size_t lengthLimit,
                                     std::string_view limitText) {
    const InputField& field = Field(id);
    int32_t number = 0;
    // With BlankZero an empty field counts as 0 and still goes through the range test, so a
    // minimum of 1 refuses it. Without BlankZero it is an invalid number.
    if (!(field.Value.empty() && field.BlankZero)) {
        const std::optional<int32_t> parsed = field.Value.empty() ? std::nullopt : ParseLongInt(field.Value);
        if (!parsed) return ReloadOnEsc(id, Invalid_Number_Prompt());
        number = *parsed;
    }
    // std::string compares bytes as unsigned characters.
    const bool tooLong = field.Value.size() > lengthLimit && field.Value > limitText;
    if (number < lowest || number > highest || tooLong)
        return ReloadOnEsc(id, Range_Prompt(LongToStr(lowest), LongToStr(highest)));
    return kValid;
}

// The decimal point may come from the mask and not from the value, so the merged text is what gets
// parsed: "1234" under "##.##" reads as 12.34. The fill character is stripped because it is no
// part of the number.
std::string FormEngine::RealText(const InputField& field) {
    return StripChar('B', Active().FillChar, Merge_Mask(field.Value, field.Mask, field.RightAligned));
}

uint8_t FormEngine::RealNumberCheck(uint8_t id) {
    const InputField& field = Field(id);
    const std::optional<Real> number = ParseReal(RealText(field));
    if (!number) return ReloadOnEsc(id, Invalid_Number_Prompt());
    if (*number < field.RealMinValue || *number > field.RealMaxValue)
        return ReloadOnEsc(id, Range_Prompt(RealToStr(field.RealMinValue, field.Decimals),
                                            RealToStr(field.RealMaxValue, field.Decimals)));
    return kValid;
}

uint8_t FormEngine::DateCheck(uint8_t id) {
    const InputField& field = Field(id);
    const auto format = static_cast<DateFormat>(field.DateFormat);
    // The format is checked before the conversion, so that only a valid date becomes a day number.
    // The bounds are day numbers too, and are turned back into dates for the prompt.
    if (!IsValidDate(field.Value, format)) return ReloadOnEsc(id, Date_Format_Prompt(field.DateFormat));
    const DayNumber day = DateToDayNumber(field.Value, format);
    if (day < field.MinValue || day > field.MaxValue)
        return ReloadOnEsc(id, Range_Prompt(DayNumberToDate(static_cast<DayNumber>(field.MinValue), format),
                                            DayNumberToDate(static_cast<DayNumber>(field.MaxValue), format)));
    return kValid;
}

// Bound must hold the pointer type that belongs to Kind; std::get throws std::bad_variant_access
// on a mismatch.
void FormEngine::Store_Field(uint8_t id) {
    InputField& field = Field(id);
    switch (field.Kind) {
        case FieldKind::Text: {
            // Never more than the variable holds.
            const TextTarget& target = std::get<TextTarget>(field.Bound);
            *target.text = field.Value.substr(0, std::min(field.Value.size(), target.capacity));
            break;
        }
        case FieldKind::Byte:
            *std::get<uint8_t*>(field.Bound) = static_cast<uint8_t>(static_cast<uint16_t>(StrToInt(field.Value)) & 0xFF);
            break;
        // The cast works modulo 65536, so a result of -25536 is stored as 40000.
        case FieldKind::Word: *std::get<uint16_t*>(field.Bound) = static_cast<uint16_t>(StrToInt(field.Value)); break;
        case FieldKind::Integer: *std::get<int16_t*>(field.Bound) = StrToInt(field.Value); break;
        case FieldKind::LongInt: *std::get<int32_t*>(field.Bound) = StrToLong(field.Value); break;
        case FieldKind::Real: *std::get<double*>(field.Bound) = StrToReal(RealText(field)); break;
        // An empty date is stored as day number 0, without going through the conversion.
        case FieldKind::Date:
            *std::get<uint16_t*>(field.Bound) =
                field.Value.empty() ? 0 : DateToDayNumber(field.Value, static_cast<DateFormat>(field.DateFormat));
            break;
        case FieldKind::None: break;
    }
}

uint8_t FormEngine::Invalid_Number_Prompt() {
    Error_Beep();
    return PromptText("Invalid number - press any key ... and make correction!");
}

uint8_t FormEngine::Date_Format_Prompt(uint8_t format) {
    Error_Beep();
    return PromptText("Error format is " + std::string(DateFormatPattern(static_cast<DateFormat>(format))) +
                      "  - press any key ... and make correction!");
}

uint8_t FormEngine::Range_Prompt(std::string_view lowest, std::string_view highest) {
    Error_Beep();
    return PromptText(CutText("Error value must be in the range " + CutText(lowest) + " to " + CutText(highest) +
                              " - press any key & correct"));
}

}  // namespace vd::form
