#include <algorithm>
#include <limits>
#include <string>

#include "date_convert.h"
#include "form_engine.h"
#include "form_text.h"
#include "number_convert.h"
#include "string_format.h"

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

}  // namespace

uint8_t CountInputPositions(std::string_view mask) {
    return static_cast<uint8_t>(std::count_if(mask.begin(), mask.end(), IsInputPlaceholder));
}

std::string MergeMask(std::string_view value, std::string_view mask, bool rightAligned, char fillChar) {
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

std::string FormEngine::Merge_Mask(std::string_view value, std::string_view mask, bool rightAligned) {
    return MergeMask(value, mask, rightAligned, Active().FillChar);
}

void FormEngine::Apply_Field_Defaults(uint8_t id) {
    InputField& field = Field(id);
    field.AllowEmpty = defaults_.AllowEmpty;
    field.BlankZero = defaults_.BlankZero;
    field.RightAligned = defaults_.RightAligned;
    field.ClearOnFirstKey = defaults_.ClearOnFirstKey;
    field.AcceptSet = defaults_.AcceptSet;
    field.RefuseSet = defaults_.RefuseSet;
    field.AutoAdvance = defaults_.AutoAdvance;
    Cursor_To_End(id);
    field.Prepared = true;
}

void FormEngine::Set_String_Field(uint8_t id, std::string& variable, size_t capacity, std::string_view mask) {
    InputField& field = Field(id);
    field.Kind = FieldKind::Text;
    field.Bound = TextTarget{&variable, capacity};
    field.Value = CutText(variable);
    field.Mask = CutText(mask);
    field.Capacity = CountInputPositions(field.Mask);
    if (field.Prepared)
        Cursor_To_End(id);
    else
        Apply_Field_Defaults(id);
}

void FormEngine::BindNumber(uint8_t id, FieldKind kind, Target target, std::string_view mask,
                            std::string_view emptyMask) {
    InputField& field = Field(id);
    field.Kind = kind;
    if (!field.Prepared) Apply_Field_Defaults(id);
    field.Bound = target;
    field.Value = CutText(Format_Field(id));
    field.Mask = CutText(mask.empty() ? emptyMask : mask);
    field.Capacity = CountInputPositions(field.Mask);
}

void FormEngine::Set_Byte_Field(uint8_t id, uint8_t& variable, std::string_view mask, uint8_t minimum,
                                uint8_t maximum) {
    BindNumber(id, FieldKind::Byte, &variable, mask, "###");
    InputField& field = Field(id);
    field.MaxValue = (maximum == 0 || maximum < minimum) ? 255 : maximum;
    field.MinValue = minimum > field.MaxValue ? 0 : minimum;
    Cursor_To_End(id);
}

void FormEngine::Set_Word_Field(uint8_t id, uint16_t& variable, std::string_view mask, uint16_t minimum,
                                uint16_t maximum) {
    BindNumber(id, FieldKind::Word, &variable, mask, "#####");
    InputField& field = Field(id);
    field.MaxValue = (maximum == 0 || maximum < minimum) ? 65535 : maximum;
    field.MinValue = minimum > field.MaxValue ? 0 : minimum;
    Cursor_To_End(id);
}

void FormEngine::Set_Integer_Field(uint8_t id, int16_t& variable, std::string_view mask, int16_t minimum,
                                   int16_t maximum) {
    BindNumber(id, FieldKind::Integer, &variable, mask, "######");
    InputField& field = Field(id);
    const bool whole = maximum < minimum;
    field.MaxValue = whole ? std::numeric_limits<int16_t>::max() : maximum;
    field.MinValue = whole ? std::numeric_limits<int16_t>::min() : minimum;
    Cursor_To_End(id);
}

void FormEngine::Set_Long_Field(uint8_t id, int32_t& variable, std::string_view mask, int32_t minimum,
                                int32_t maximum) {
    BindNumber(id, FieldKind::LongInt, &variable, mask, "###########");
    InputField& field = Field(id);
    const bool whole = maximum < minimum;
    field.MaxValue = whole ? std::numeric_limits<int32_t>::max() : maximum;
    field.MinValue = whole ? std::numeric_limits<int32_t>::min() : minimum;
    Cursor_To_End(id);
}

void FormEngine::Set_Real_Field(uint8_t id, double& variable, std::string_view mask, double minimum, double maximum,
                                uint8_t decimals) {
    // Decimals first: Format_Field reads it.
    Field(id).Decimals = decimals;
    BindNumber(id, FieldKind::Real, &variable, mask, "############");
    InputField& field = Field(id);
    const bool whole = maximum < minimum;
    field.RealMaxValue = whole ? std::numeric_limits<double>::max() : maximum;
    field.RealMinValue = whole ? std::numeric_limits<double>::lowest() : minimum;
    Cursor_To_End(id);
}

void FormEngine::Set_Date_Field(uint8_t id, uint16_t& variable, std::string_view mask, uint8_t format,
                                uint16_t minimum, uint16_t maximum) {
    const uint8_t known = (format >= 1 && format <= 6) ? format : 1;
    Field(id).DateFormat = known;
    BindNumber(id, FieldKind::Date, &variable, mask, DateMask(known));
    InputField& field = Field(id);
    field.MaxValue = (maximum == 0 || maximum < minimum) ? kLastValidDay : maximum;
    field.MinValue = minimum > field.MaxValue ? 0 : minimum;
    Cursor_To_End(id);
}

std::string FormEngine::Format_Field(uint8_t id) {
    InputField& field = Field(id);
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

void FormEngine::Cursor_To_End(uint8_t id) {
    InputField& field = Field(id);
    const std::string& mask = field.Mask;
    size_t position = 0;  // in the mask, from 1
    if (field.RightAligned) {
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

}  // namespace vd::form
