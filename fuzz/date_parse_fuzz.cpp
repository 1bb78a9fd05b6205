// Typed dates in every format code a field table can hold: nothing read
// from a text goes wrong, and a date the check lets through comes back
// from its day number as the same date.
#include <string>

#include "editor/util/date_convert.h"
#include "fuzz/fuzz_support.h"

namespace {

bool TwoDigitYear(vd::DateFormat f) {
    return f == vd::DateFormat::MMDDYY || f == vd::DateFormat::MMYY || f == vd::DateFormat::DDMMYY;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // Mostly the six real formats, now and then any other code.
    const auto format = static_cast<vd::DateFormat>(data[0] < 240 ? data[0] % 6 + 1 : data[0]);
    const bool known = static_cast<uint8_t>(format) >= 1 && static_cast<uint8_t>(format) <= 6;
    const auto number = static_cast<vd::DayNumber>(data[1] | (data[2] << 8));
    const std::string_view text = vd::fuzz::AsText(data + 3, size - 3);

    const std::string digits = vd::DigitsOnly(text);
    VD_FUZZ_CHECK(digits.find_first_not_of("0123456789") == std::string::npos);
    for (int n = 0; n <= 9; ++n) {
        const char c = vd::GetDigit(text, n);
        VD_FUZZ_CHECK(text.empty() ? c == '\0' : text.find(c) != std::string_view::npos);
    }

    const uint16_t day = vd::ParseDay(text, format);
    const uint16_t month = vd::ParseMonth(text, format);
    const uint16_t year = vd::ParseYear(text, format);
    const vd::DayNumber n = vd::DateToDayNumber(text, format);
    if (vd::IsValidDate(text, format)) {
        VD_FUZZ_CHECK(known);
        VD_FUZZ_CHECK(day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 1900 && year <= 2078);
        if (n != 0) {  // 1 January 1900 is the empty date
            const std::string back = vd::DigitsOnly(vd::DayNumberToDate(n, format));
            VD_FUZZ_CHECK(vd::ParseDay(back, format) == day);
            VD_FUZZ_CHECK(vd::ParseMonth(back, format) == month);
            const uint16_t backYear = vd::ParseYear(back, format);
            VD_FUZZ_CHECK(TwoDigitYear(format) ? backYear % 100 == year % 100 : backYear == year);
        }
    }

    // Any day number in any format: the pattern's length, digits where the
    // pattern has letters.
    const std::string shown = vd::DayNumberToDate(number, format);
    const std::string_view pattern = vd::DateFormatPattern(format);
    VD_FUZZ_CHECK(shown.size() == pattern.size());
    for (size_t i = 0; i < shown.size(); ++i)
        VD_FUZZ_CHECK(pattern[i] == '/' ? shown[i] == '/' : (number == 0 ? shown[i] == ' ' : shown[i] >= '0' && shown[i] <= '9'));
    if (known && number != 0) VD_FUZZ_CHECK(vd::IsValidDate(vd::DigitsOnly(shown), format) || number > 65378);

    // Any parts at all formatted: never longer than the pattern allows for
    // numbers that wide.
    if (size >= 9) {
        const auto d = static_cast<uint16_t>(data[3] | (data[4] << 8));
        const auto m = static_cast<uint16_t>(data[5] | (data[6] << 8));
        const auto y = static_cast<uint16_t>(data[7] | (data[8] << 8));
        VD_FUZZ_CHECK(vd::FormatDate(d, m, y, format).size() <= 17);
    }
    return 0;
}
