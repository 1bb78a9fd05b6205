/*
 * Carries values between a field's typed characters and the program variable behind it. A Bind
 * function settles the limits, stores them with a pointer to the variable in field.Bound and fills
 * the field from the variable; Format_Field, Store_Field and CheckField then visit that binding to
 * pick the rule for its kind. The number, real and date kinds share BindNumber, which expects
 * limits already put in order. The variable belongs to the caller and must outlive the binding.
 * CheckField changes nothing, so a value can be checked before it is stored.
 */
#include "editor/form/field_binding.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "common/number_parse.h"
#include "editor/form/field_model.h"
#include "editor/form/form_text.h"
#include "editor/util/date_convert.h"
#include "editor/util/number_convert.h"
#include "editor/util/string_format.h"

namespace vd::form {

namespace {

constexpr uint16_t kLastValidDay = 65378;  // 31 December 2078

// The format's pattern with "#" for each of its digits: "##/##/##".
std::string DateMask(uint8_t format) {
    // Everything but the slashes becomes an input position, so the mask keeps the order and widths
    // of the format's parts.
    std::string mask(DateFormatPattern(static_cast<DateFormat>(format)));
    for (char& c : mask)
        if (c != '/') c = '#';
    return mask;
}

// Each kind has its own alternative in every visit below: a binding added
// without its formatting, storing and checking does not compile.
template <class... Kinds>
struct ForEachKind : Kinds... {
    using Kinds::operator()...;
};
template <class... Kinds>
ForEachKind(Kinds...) -> ForEachKind<Kinds...>;

// What a number field shares: the options of a first binding (before
// formatting: BlankZero decides how zero looks), the variable with its
// limits, the value, the mask and the cursor at the value's end.
void BindNumber(InputField& field, Binding binding, std::string_view mask, std::string_view emptyMask,
                const FieldOptions& defaults) {
    // The steps depend on each other: Format_Field reads the options and the binding, Capacity is
    // counted from the mask, and the cursor needs the finished value.
    if (!field.Prepared) Apply_Field_Defaults(field, defaults);
    field.Bound = binding;
    field.Value = CutText(Format_Field(field));
    field.Mask = CutText(mask.empty() ? emptyMask : mask);
    field.Capacity = Count_Input_Positions(field.Mask);
    Cursor_To_End(field);
}

// A real as typed: the value merged into its mask (which shows the point),
// without the fill characters around it.
std::string RealText(const InputField& field, char fillChar) {
    // The value holds no point of its own, so it is read through the mask: "1250" in "##.##"
    // becomes "12.50".
    return StripChar('B', fillChar, Merge_Mask(field.Value, field.Mask, field.Options.RightAligned, fillChar));
}

FieldCheck Verdict(FieldCheck::Verdict verdict) { return {verdict, {}, {}, 0}; }

FieldCheck OutOfRange(std::string lowest, std::string highest) {
    return {FieldCheck::Verdict::OutOfRange, std::move(lowest), std::move(highest), 0};
}

// lengthLimit and limitText: a longer text above the type's largest number
// is out of range even where the number rule reads it as in range.
template <class Whole>
FieldCheck CheckWholeNumber(const InputField& field, const WholeBinding<Whole>& binding, size_t lengthLimit,
                            std::string_view limitText) {
    // An empty value counts as 0 when BlankZero is set and still has to lie within the limits, so
    // it is out of range for 1-200. Without BlankZero it is a bad number.
    int32_t number = 0;
    if (!(field.Value.empty() && field.Options.BlankZero)) {
        const std::optional<int32_t> parsed = field.Value.empty() ? std::nullopt : ParseLongInt(field.Value);
        if (!parsed) return Verdict(FieldCheck::Verdict::BadNumber);
        number = *parsed;
    }
    // compare takes the bytes as unsigned characters.
    const bool tooLong = field.Value.size() > lengthLimit && field.Value.compare(limitText) > 0;
    // In a byte field "300" fails on both counts: 300 is above any byte maximum, and the text is
    // longer than 2 characters and sorts after "255". "1000" sorts before "255", so there the
    // numeric limits alone refuse it.
    if (number < binding.minimum || number > binding.maximum || tooLong)
        return OutOfRange(LongToStr(binding.minimum), LongToStr(binding.maximum));
    return {};
}

FieldCheck CheckRealNumber(const InputField& field, const RealBinding& binding, char fillChar) {
    // Parses the same merged text that Store_Field converts, so the number checked is read from
    // the same characters as the number stored.
    const std::optional<Real> number = ParseReal(RealText(field, fillChar));
    if (!number) return Verdict(FieldCheck::Verdict::BadNumber);
    // The limits are written with the field's own decimals, so the prompt shows them in the
    // precision the user types.
    if (*number < binding.minimum || *number > binding.maximum)
        return OutOfRange(RealToStr(binding.minimum, field.Decimals), RealToStr(binding.maximum, field.Decimals));
    return {};
}

FieldCheck CheckDate(const InputField& field, const DateBinding& binding) {
    const auto format = static_cast<DateFormat>(binding.format);
    // The text must be a valid date before it is turned into a day number. The format code goes
    // along with the verdict because the prompt needs it. BlankZero plays no part here, unlike in
    // CheckWholeNumber.
    if (!IsValidDate(field.Value, format)) return {FieldCheck::Verdict::BadDate, {}, {}, binding.format};
    const DayNumber day = DateToDayNumber(field.Value, format);
    if (day < binding.minimum || day > binding.maximum)
        return OutOfRange(DayNumberToDate(binding.minimum, format), DayNumberToDate(binding.maximum, format));
    return {};
}

}  // namespace

void BindText(InputField& field, std::string& variable, size_t capacity, std::string_view mask,
              const FieldOptions& defaults) {
    // Two limits apply to a text: capacity is what the variable can hold, and Store_Field cuts to
    // it, while field.Capacity is the number of input positions in the mask.
    field.Bound = TextBinding{&variable, capacity};
    field.Value = CutText(variable);
    field.Mask = CutText(mask);
    field.Capacity = Count_Input_Positions(field.Mask);
    // A text is not formatted by its options, so here, unlike in BindNumber, the defaults can be
    // applied after the value is taken.
    if (field.Prepared)
        Cursor_To_End(field);
    else
        Apply_Field_Defaults(field, defaults);
}

void BindByte(InputField& field, uint8_t& variable, std::string_view mask, uint8_t minimum, uint8_t maximum,
              const FieldOptions& defaults) {
    // Limits 0 and 0 become 0-255, and 10 and 5 become 10-255: the minimum is kept when the
    // maximum is opened. Limits 0 and 15 stay as they are.
    const uint8_t most = (maximum == 0 || maximum < minimum) ? 255 : maximum;
    BindNumber(field, ByteBinding{&variable, minimum > most ? uint8_t{0} : minimum, most}, mask, "###", defaults);
}

void BindWord(InputField& field, uint16_t& variable, std::string_view mask, uint16_t minimum, uint16_t maximum,
              const FieldOptions& defaults) {
    // As for a byte, a maximum of 0 opens the top: 1 and 0 become 1-65535.
    const uint16_t most = (maximum == 0 || maximum < minimum) ? 65535 : maximum;
    BindNumber(field, WordBinding{&variable, minimum > most ? uint16_t{0} : minimum, most}, mask, "#####", defaults);
}

void BindInteger(InputField& field, int16_t& variable, std::string_view mask, int16_t minimum, int16_t maximum,
                 const FieldOptions& defaults) {
    using Limits = std::numeric_limits<int16_t>;
    // For a signed kind 0 is an ordinary maximum, so -10 and 0 stay as given. Limits the wrong way
    // round, such as 5 and 3, are both replaced, giving -32768 to 32767; the unsigned kinds would
    // keep the 5.
    const bool whole = maximum < minimum;
    BindNumber(field, IntegerBinding{&variable, whole ? Limits::min() : minimum, whole ? Limits::max() : maximum}, mask,
               "######", defaults);
}

void BindLong(InputField& field, int32_t& variable, std::string_view mask, int32_t minimum, int32_t maximum,
              const FieldOptions& defaults) {
    using Limits = std::numeric_limits<int32_t>;
    // Limits 0 and 0 leave 0 as the sole value in range; to open the field the maximum must lie
    // below the minimum, as in 1 and 0.
    const bool whole = maximum < minimum;
    BindNumber(field, LongBinding{&variable, whole ? Limits::min() : minimum, whole ? Limits::max() : maximum}, mask,
               "###########", defaults);
}

void BindReal(InputField& field, double& variable, std::string_view mask, double minimum, double maximum,
              uint8_t decimals, const FieldOptions& defaults) {
    using Limits = std::numeric_limits<double>;
    // Decimals first: formatting reads it.
    field.Decimals = decimals;
    // The lower end is lowest() because min() of a double is its smallest positive normal value,
    // which would shut out zero and every negative number.
    const bool whole = maximum < minimum;
    BindNumber(field, RealBinding{&variable, whole ? Limits::lowest() : minimum, whole ? Limits::max() : maximum}, mask,
               "############", defaults);
}

void BindDate(InputField& field, uint16_t& variable, std::string_view mask, uint8_t format, uint16_t minimum,
              uint16_t maximum, const FieldOptions& defaults) {
    // The format code is settled once here, so the default mask, the formatting and the later
    // checks all use the same one. Code 9, for instance, is kept as 1.
    const uint8_t known = (format >= 1 && format <= 6) ? format : 1;
    const uint16_t most = (maximum == 0 || maximum < minimum) ? kLastValidDay : maximum;
    BindNumber(field, DateBinding{&variable, known, minimum > most ? uint16_t{0} : minimum, most}, mask,
               DateMask(known), defaults);
}

std::string Format_Field(const InputField& field) {
    const bool blankZero = field.Options.BlankZero;
    return std::visit(
        ForEachKind{
            [](std::monostate) { return std::string(); },
            [](const TextBinding& b) { return *b.text; },
            [blankZero]<class Whole>(const WholeBinding<Whole>& b) {
                if (blankZero && *b.variable == 0) return std::string();
                // Bytes, words, integers and longs all fit in 32 signed bits, so one conversion
                // serves the four kinds.
                return LongToStr(static_cast<int32_t>(*b.variable));
            },
            [&field, blankZero](const RealBinding& b) {
                if (blankZero && *b.variable == 0) return std::string();
                // With 2 decimals 12.5 becomes "12.50" and then "1250". With Decimals at 255 the
                // text is kept whole, point included.
                std::string text = RealToStr(*b.variable, field.Decimals);
                // The mask shows the point as a literal.
                if (field.Decimals != 255) DeleteAt(text, LastPos('.', text));
                return text;
            },
            [blankZero](const DateBinding& b) {
                if (blankZero && *b.variable == 0) return std::string();
                // The separators are dropped because the mask supplies them: 31/12/78 becomes
                // "311278".
                return DigitsOnly(DayNumberToDate(*b.variable, static_cast<DateFormat>(b.format)));
            },
        },
        field.Bound);
}

// Stores without checking the limits, so a caller that needs a valid value runs CheckField first.
// A byte keeps the low 8 bits: 300 would be stored as 44. An empty date becomes day 0 without
// going through the date conversion.
void Store_Field(const InputField& field, char fillChar) {
    const std::string& value = field.Value;
    std::visit(ForEachKind{
                   [](std::monostate) {},
                   // Never more than the variable holds.
                   [&value](const TextBinding& b) { *b.text = value.substr(0, std::min(value.size(), b.capacity)); },
                   [&value](const ByteBinding& b) {
                       *b.variable = static_cast<uint8_t>(static_cast<uint16_t>(StrToInt(value)) & 0xFF);
                   },
                   [&value](const WordBinding& b) { *b.variable = static_cast<uint16_t>(StrToInt(value)); },
                   [&value](const IntegerBinding& b) { *b.variable = StrToInt(value); },
                   [&value](const LongBinding& b) { *b.variable = StrToLong(value); },
                   [&field, fillChar](const RealBinding& b) { *b.variable = StrToReal(RealText(field, fillChar)); },
                   [&value](const DateBinding& b) {
                       *b.variable = value.empty() ? 0 : DateToDayNumber(value, static_cast<DateFormat>(b.format));
                   },
               },
               field.Bound);
}

FieldCheck CheckField(const InputField& field, char fillChar) {
    // Comes before the kinds are told apart, so where AllowEmpty is set an empty field passes
    // whatever its limits are.
    if (field.Value.empty() && field.Options.AllowEmpty) return {};
    return std::visit(
        ForEachKind{
            [](std::monostate) { return FieldCheck{}; },
            [&field](const TextBinding&) {
                return field.Value.empty() ? Verdict(FieldCheck::Verdict::EmptyText) : FieldCheck{};
            },
            [&field](const ByteBinding& b) { return CheckWholeNumber(field, b, 2, "255"); },
            [&field](const WordBinding& b) { return CheckWholeNumber(field, b, 4, "65535"); },
            [&field](const IntegerBinding& b) { return CheckWholeNumber(field, b, 5, "32767"); },
            [&field](const LongBinding& b) { return CheckWholeNumber(field, b, 11, "2147483647"); },
            [&field, fillChar](const RealBinding& b) { return CheckRealNumber(field, b, fillChar); },
            [&field](const DateBinding& b) { return CheckDate(field, b); },
        },
        field.Bound);
}

}  // namespace vd::form
