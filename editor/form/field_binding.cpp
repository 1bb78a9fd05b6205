#include "editor/form/field_binding.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "editor/util/date_convert.h"
#include "editor/form/field_model.h"
#include "editor/form/form_text.h"
#include "editor/util/number_convert.h"
#include "common/number_parse.h"
#include "editor/util/string_format.h"

namespace vd::form {

namespace {

constexpr uint16_t kLastValidDay = 65378;  // 31 December 2078

// The format's pattern with "#" for each of its digits: "##/##/##".
std::string DateMask(uint8_t format) {
    std::string mask(DateFormatPattern(static_cast<DateFormat>(format)));
    for (char& c : mask)
        if (c != '/') c = '#';
    return mask;
}

// What a number field shares: the kind, the options of a first binding
// (before formatting: BlankZero decides how zero looks), the variable, the
// value and the mask.
void BindNumber(InputField& field, FieldKind kind, Target target, std::string_view mask, std::string_view emptyMask,
                const FieldOptions& defaults) {
    field.Kind = kind;
    if (!field.Prepared) ApplyOptions(field, defaults);
    field.Bound = target;
    field.Value = CutText(FormatField(field));
    field.Mask = CutText(mask.empty() ? emptyMask : mask);
    field.Capacity = CountInputPositions(field.Mask);
}

// A real as typed: the value merged into its mask (which shows the point),
// without the fill characters around it.
std::string RealText(const InputField& field, char fillChar) {
    return StripChar('B', fillChar, MergeMask(field.Value, field.Mask, field.RightAligned, fillChar));
}

FieldCheck Verdict(FieldCheck::Verdict verdict) { return {verdict, {}, {}}; }

FieldCheck OutOfRange(std::string lowest, std::string highest) {
    return {FieldCheck::Verdict::OutOfRange, std::move(lowest), std::move(highest)};
}

FieldCheck CheckWholeNumber(const InputField& field, size_t lengthLimit, std::string_view limitText) {
    int32_t number = 0;
    if (!(field.Value.empty() && field.BlankZero)) {
        const std::optional<int32_t> parsed = field.Value.empty() ? std::nullopt : ParseLongInt(field.Value);
        if (!parsed) return Verdict(FieldCheck::Verdict::BadNumber);
        number = *parsed;
    }
    // std::string compares bytes as unsigned characters.
    const bool tooLong = field.Value.size() > lengthLimit && field.Value > limitText;
    if (number < field.MinValue || number > field.MaxValue || tooLong)
        return OutOfRange(LongToStr(field.MinValue), LongToStr(field.MaxValue));
    return {};
}

FieldCheck CheckRealNumber(const InputField& field, char fillChar) {
    const std::optional<Real> number = ParseReal(RealText(field, fillChar));
    if (!number) return Verdict(FieldCheck::Verdict::BadNumber);
    if (*number < field.RealMinValue || *number > field.RealMaxValue)
        return OutOfRange(RealToStr(field.RealMinValue, field.Decimals), RealToStr(field.RealMaxValue, field.Decimals));
    return {};
}

FieldCheck CheckDate(const InputField& field) {
    const auto format = static_cast<DateFormat>(field.DateFormat);
    if (!IsValidDate(field.Value, format)) return Verdict(FieldCheck::Verdict::BadDate);
    const DayNumber day = DateToDayNumber(field.Value, format);
    if (day < field.MinValue || day > field.MaxValue)
        return OutOfRange(DayNumberToDate(static_cast<DayNumber>(field.MinValue), format),
                          DayNumberToDate(static_cast<DayNumber>(field.MaxValue), format));
    return {};
}

}  // namespace

void BindText(InputField& field, std::string& variable, size_t capacity, std::string_view mask,
              const FieldOptions& defaults) {
    field.Kind = FieldKind::Text;
    field.Bound = TextTarget{&variable, capacity};
    field.Value = CutText(variable);
    field.Mask = CutText(mask);
    field.Capacity = CountInputPositions(field.Mask);
    if (field.Prepared)
        CursorToEnd(field);
    else
        ApplyOptions(field, defaults);
}

void BindByte(InputField& field, uint8_t& variable, std::string_view mask, uint8_t minimum, uint8_t maximum,
              const FieldOptions& defaults) {
    BindNumber(field, FieldKind::Byte, &variable, mask, "###", defaults);
    field.MaxValue = (maximum == 0 || maximum < minimum) ? 255 : maximum;
    field.MinValue = minimum > field.MaxValue ? 0 : minimum;
    CursorToEnd(field);
}

void BindWord(InputField& field, uint16_t& variable, std::string_view mask, uint16_t minimum, uint16_t maximum,
              const FieldOptions& defaults) {
    BindNumber(field, FieldKind::Word, &variable, mask, "#####", defaults);
    field.MaxValue = (maximum == 0 || maximum < minimum) ? 65535 : maximum;
    field.MinValue = minimum > field.MaxValue ? 0 : minimum;
    CursorToEnd(field);
}

void BindInteger(InputField& field, int16_t& variable, std::string_view mask, int16_t minimum, int16_t maximum,
                 const FieldOptions& defaults) {
    BindNumber(field, FieldKind::Integer, &variable, mask, "######", defaults);
    const bool whole = maximum < minimum;
    field.MaxValue = whole ? std::numeric_limits<int16_t>::max() : maximum;
    field.MinValue = whole ? std::numeric_limits<int16_t>::min() : minimum;
    CursorToEnd(field);
}

void BindLong(InputField& field, int32_t& variable, std::string_view mask, int32_t minimum, int32_t maximum,
              const FieldOptions& defaults) {
    BindNumber(field, FieldKind::LongInt, &variable, mask, "###########", defaults);
    const bool whole = maximum < minimum;
    field.MaxValue = whole ? std::numeric_limits<int32_t>::max() : maximum;
    field.MinValue = whole ? std::numeric_limits<int32_t>::min() : minimum;
    CursorToEnd(field);
}

void BindReal(InputField& field, double& variable, std::string_view mask, double minimum, double maximum,
              uint8_t decimals, const FieldOptions& defaults) {
    // Decimals first: formatting reads it.
    field.Decimals = decimals;
    BindNumber(field, FieldKind::Real, &variable, mask, "############", defaults);
    const bool whole = maximum < minimum;
    field.RealMaxValue = whole ? std::numeric_limits<double>::max() : maximum;
    field.RealMinValue = whole ? std::numeric_limits<double>::lowest() : minimum;
    CursorToEnd(field);
}

void BindDate(InputField& field, uint16_t& variable, std::string_view mask, uint8_t format, uint16_t minimum,
              uint16_t maximum, const FieldOptions& defaults) {
    const uint8_t known = (format >= 1 && format <= 6) ? format : 1;
    field.DateFormat = known;
    BindNumber(field, FieldKind::Date, &variable, mask, DateMask(known), defaults);
    field.MaxValue = (maximum == 0 || maximum < minimum) ? kLastValidDay : maximum;
    field.MinValue = minimum > field.MaxValue ? 0 : minimum;
    CursorToEnd(field);
}

std::string FormatField(const InputField& field) {
    auto number = [&field](auto value) -> std::string {
        if (field.BlankZero && value == 0) return {};
        return LongToStr(static_cast<int32_t>(value));
    };
    switch (field.Kind) {
        case FieldKind::Text: return *std::get<TextTarget>(field.Bound).text;
        case FieldKind::Byte: return number(*std::get<uint8_t*>(field.Bound));
        case FieldKind::Word: return number(*std::get<uint16_t*>(field.Bound));
        case FieldKind::Integer: return number(*std::get<int16_t*>(field.Bound));
        case FieldKind::LongInt: return number(*std::get<int32_t*>(field.Bound));
        case FieldKind::Date: {
            const uint16_t day = *std::get<uint16_t*>(field.Bound);
            if (field.BlankZero && day == 0) return {};
            return DigitsOnly(DayNumberToDate(day, static_cast<DateFormat>(field.DateFormat)));
        }
        case FieldKind::Real: {
            const double value = *std::get<double*>(field.Bound);
            if (field.BlankZero && value == 0) return {};
            std::string text = RealToStr(value, field.Decimals);
            // The mask shows the point as a literal.
            if (field.Decimals != 255) DeleteAt(text, LastPos('.', text));
            return text;
        }
        case FieldKind::None: break;
    }
    return {};
}

void StoreField(const InputField& field, char fillChar) {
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
        case FieldKind::Word: *std::get<uint16_t*>(field.Bound) = static_cast<uint16_t>(StrToInt(field.Value)); break;
        case FieldKind::Integer: *std::get<int16_t*>(field.Bound) = StrToInt(field.Value); break;
        case FieldKind::LongInt: *std::get<int32_t*>(field.Bound) = StrToLong(field.Value); break;
        case FieldKind::Real: *std::get<double*>(field.Bound) = StrToReal(RealText(field, fillChar)); break;
        case FieldKind::Date:
            *std::get<uint16_t*>(field.Bound) =
                field.Value.empty() ? 0 : DateToDayNumber(field.Value, static_cast<DateFormat>(field.DateFormat));
            break;
        case FieldKind::None: break;
    }
}

FieldCheck CheckField(const InputField& field, char fillChar) {
    if (field.Value.empty() && field.AllowEmpty) return {};
    switch (field.Kind) {
        case FieldKind::Text: return field.Value.empty() ? Verdict(FieldCheck::Verdict::EmptyText) : FieldCheck{};
        case FieldKind::Byte: return CheckWholeNumber(field, 2, "255");
        case FieldKind::Word: return CheckWholeNumber(field, 4, "65535");
        case FieldKind::Integer: return CheckWholeNumber(field, 5, "32767");
        case FieldKind::LongInt: return CheckWholeNumber(field, 11, "2147483647");
        case FieldKind::Real: return CheckRealNumber(field, fillChar);
        case FieldKind::Date: return CheckDate(field);
        case FieldKind::None: break;
    }
    return {};
}

}  // namespace vd::form
