/*
 * Converts between date texts in six formats, their day, month and year, and day numbers that
 * count 1 January 1900 as 0. Reading goes through ReadParts: a text with separators is regrouped
 * to fixed widths, each part is taken by counting digits, and short years get a century.
 * DateToDayNumber and DayNumberToDate do opposite calculations on years that start in March.
 * Parsing does not check ranges, so IsValidDate has to be asked before a parsed date or its number
 * is used.
 */
#include "editor/util/date_convert.h"

#include <algorithm>

#include "common/number_parse.h"
#include "editor/util/string_format.h"

namespace vd {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool TwoDigitYear(DateFormat format) {
    return format == DateFormat::MMDDYY || format == DateFormat::MMYY || format == DateFormat::DDMMYY;
}

bool HasDay(DateFormat format) {
    return format != DateFormat::MMYY && format != DateFormat::MMYYYY;
}

// Digit columns (1-based, counting digits only) of each part; 0 = not held.
struct Columns {
    int day, month, year, yearDigits;
};

Columns ColumnsOf(DateFormat format) {
    switch (format) {
        case DateFormat::MMDDYY: return {3, 1, 5, 2};
        case DateFormat::MMDDYYYY: return {3, 1, 5, 4};
        case DateFormat::MMYY: return {0, 1, 3, 2};
        case DateFormat::MMYYYY: return {0, 1, 3, 4};
        case DateFormat::DDMMYY: return {1, 3, 5, 2};
        case DateFormat::DDMMYYYY: return {1, 3, 5, 4};
    }
    return {0, 0, 0, 0};
}

// A text with separators is cut into its groups, each padded or cut to the
// width the format needs, and joined again with "/", so that the digit
// columns line up: "1/2/93" becomes "01/02/93".
std::string Regroup(std::string_view text, DateFormat format) {
    const Columns columns = ColumnsOf(format);
    // The caller has made sure that a non-digit exists; without one, first would be npos and first
    // + 1 would wrap to 0.
    size_t first = text.find_first_not_of("0123456789");
    std::string_view group1 = text.substr(0, first);
    std::string_view rest = text.substr(first + 1);
    size_t second = rest.find_first_not_of("0123456789");
    std::string_view group2 = rest.substr(0, second);
    // This group is not checked for digits, so the "x" of "12/31/x" survives for ReadParts to
    // notice.
    std::string_view group3 = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1, 4);

    // In the month-year formats the second group is the year.
    const auto yearWidth = static_cast<uint8_t>(columns.yearDigits);
    std::string result = RightJustifyStr(group1, 2, '0') + '/';
    result += RightJustifyStr(group2, HasDay(format) ? 2 : yearWidth, '0');
    if (HasDay(format)) result += '/' + RightJustifyStr(group3, yearWidth, '0');
    return result;
}

// Short years cover 1978 to 2077: 77 gives 2077 and 78 gives 1978. The rule also applies to
// four-column years, so "0093" is 1993.
uint16_t CenturyRule(uint16_t year) {
    if (year < 78) return static_cast<uint16_t>(2000 + year);
    if (year < 1000) return static_cast<uint16_t>(1900 + year);
    return year;
}

std::string TwoDigits(uint16_t value) {
    std::string text = std::to_string(value);
    return value < 10 ? "0" + text : text;
}

struct DateParts {
    uint16_t day = 0, month = 0, year = 0;
    bool yearIsDigits = false;  // every character taken for the year is 0-9
};

// Day, month and year of a text. The parts are taken from their digit
// columns, so "1/2/93" is regrouped to "01/02/93" first.
DateParts ReadParts(std::string_view text, DateFormat format) {
    const Columns columns = ColumnsOf(format);
    DateParts parts;
    // yearIsDigits stays false here, so IsValidDate refuses an unknown format.
    if (columns.month == 0) return parts;
    std::string source = ShortText(text);
    if (source.find_first_not_of("0123456789") != std::string::npos) source = Regroup(source, format);
    auto take = [&source](int from, int count) {
        std::string digits;
        for (int n = from; n < from + count; ++n) digits += GetDigit(source, n);
        return digits;
    };
    const std::string yearText = take(columns.year, columns.yearDigits);
    parts.yearIsDigits = std::all_of(yearText.begin(), yearText.end(), IsDigit);
    parts.year = CenturyRule(static_cast<uint16_t>(StrToInt(yearText)));
    parts.month = static_cast<uint16_t>(StrToInt(take(columns.month, 2)));
    // A month-year text stands for the first of its month.
    parts.day = columns.day == 0 ? 1 : static_cast<uint16_t>(StrToInt(take(columns.day, 2)));
    return parts;
}

}  // namespace

std::string_view DateFormatPattern(DateFormat format) {
    switch (format) {
        case DateFormat::MMDDYY: return "MM/DD/YY";
        case DateFormat::MMDDYYYY: return "MM/DD/YYYY";
        case DateFormat::MMYY: return "MM/YY";
        case DateFormat::MMYYYY: return "MM/YYYY";
        case DateFormat::DDMMYY: return "DD/MM/YY";
        case DateFormat::DDMMYYYY: return "DD/MM/YYYY";
    }
    return "";
}

std::ostream& operator<<(std::ostream& out, DateFormat format) {
    out << static_cast<int>(format);
    std::string_view pattern = DateFormatPattern(format);
    if (!pattern.empty()) out << " (" << pattern << ")";
    return out;
}

// Counts digits from 1 and passes over other characters: digit 5 of "01/02/93" is 9. With too few
// digits the last character is returned instead, so digit 5 of "123" is 3.
char GetDigit(std::string_view text, int n) {
    if (text.empty()) return '\0';
    int found = 0;
    for (char c : text) {
        if (IsDigit(c) && ++found == n) return c;
    }
    return text.back();
}

std::string DigitsOnly(std::string_view text) {
    std::string result;
    for (char c : ShortText(text))
        if (IsDigit(c)) result += c;
    return result;
}

uint16_t ParseDay(std::string_view text, DateFormat format) { return ReadParts(text, format).day; }

uint16_t ParseMonth(std::string_view text, DateFormat format) { return ReadParts(text, format).month; }

uint16_t ParseYear(std::string_view text, DateFormat format) { return ReadParts(text, format).year; }

std::string FormatDate(uint16_t day, uint16_t month, uint16_t year, DateFormat format) {
    if (ColumnsOf(format).month == 0) return "";
    std::string yearText;
    if (TwoDigitYear(format)) {
        // A year outside 1978-2077 does not survive the round trip: 1977 is written "77" and read
        // back as 2077.
        yearText = TwoDigits(static_cast<uint16_t>(year % 100));
    } else {
        yearText = std::to_string(year);
        if (yearText.size() < 4) yearText.insert(0, 4 - yearText.size(), '0');
    }
    switch (format) {
        case DateFormat::MMDDYY:
        case DateFormat::MMDDYYYY: return TwoDigits(month) + '/' + TwoDigits(day) + '/' + yearText;
        case DateFormat::MMYY:
        case DateFormat::MMYYYY: return TwoDigits(month) + '/' + yearText;
        case DateFormat::DDMMYY:
        case DateFormat::DDMMYYYY: return TwoDigits(day) + '/' + TwoDigits(month) + '/' + yearText;
    }
    return "";
}

std::string DayNumberToDate(DayNumber n, DateFormat format) {
    if (n == 0) {
        switch (format) {
            case DateFormat::MMDDYY:
            case DateFormat::DDMMYY: return "  /  /  ";
            case DateFormat::MMDDYYYY:
            case DateFormat::DDMMYYYY: return "  /  /    ";
            case DateFormat::MMYY: return "  /  ";
            case DateFormat::MMYYYY: return "  /    ";
        }
        return "";
    }
    // 1 to 30 are 2 to 31 January and 31 to 58 are 1 to 28 February 1900.
    if (n <= 58) {
        return n <= 30 ? FormatDate(static_cast<uint16_t>(n + 1), 1, 1900, format)
                       : FormatDate(static_cast<uint16_t>(n - 30), 2, 1900, format);
    }
    // Years that start on 1 March, so the leap day comes last; 1461 days
    // make four years. 1900 had no leap day, which the 58 days above cover.
    const uint32_t t = 4 * uint32_t{n} - 233;
    // Day 59 gives t = 3, so y and r are 0 and the result is 1 March 1900.
    const uint32_t y = t / 1461;
    const uint32_t r = (t % 1461) / 4;
    // March to July have 153 days in five months, and the pattern repeats from August. r = 30
    // gives 152, hence month 0 and day 31, 31 March; r = 31 gives 157, hence 1 April.
    const uint32_t m5 = 5 * r + 2;
    const uint32_t mi = m5 / 153;
    const auto day = static_cast<uint16_t>((m5 % 153) / 5 + 1);
    auto year = static_cast<uint16_t>(y + 1900);
    uint16_t month = 0;
    // mi counts from March, so 10 and 11 are January and February of the next calendar year.
    if (mi < 10) {
        month = static_cast<uint16_t>(mi + 3);
    } else {
        month = static_cast<uint16_t>(mi - 9);
        ++year;
    }
    return FormatDate(day, month, year, format);
}

DayNumber DateToDayNumber(std::string_view text, DateFormat format) {
    const DateParts parts = ReadParts(text, format);
    const uint16_t d = parts.day;
    uint16_t m = parts.month;
    uint16_t y = parts.year;
    // These two months would belong to March year 1899, and y - 1900 would wrap below zero. 1
    // February gives 31.
    if (y == 1900 && m <= 2) return static_cast<DayNumber>(m == 1 ? d - 1 : d + 30);
    if (m > 2) {
        m = static_cast<uint16_t>(m - 3);
    } else {
        m = static_cast<uint16_t>(m + 9);
        y = static_cast<uint16_t>(y - 1);
    }
    y = static_cast<uint16_t>(y - 1900);
    // Adds the whole March years, the days before the month, the day, and an offset that puts 1
    // March 1900 at 59. A day past the month's end runs on: 31 April 1900 gives 120, as 1 May
    // does.
    const uint32_t days = (1461 * uint32_t{y}) / 4 + (153 * uint32_t{m} + 2) / 5 + d + 58;
    return static_cast<DayNumber>(days);
}

bool IsValidDate(std::string_view text, DateFormat format) {
    const DateParts parts = ReadParts(text, format);
    const uint16_t day = parts.day, month = parts.month, year = parts.year;
    // A year with a character that is no digit ("12/31/x") reads as 0, which
    // the century rule would pass as 2000; it is no year at all.
    if (!parts.yearIsDigits) return false;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > 2078) return false;
    switch (month) {
        case 4: case 6: case 9: case 11: return day <= 30;
        // Within 1900-2078 the only year divisible by 4 without a leap day is 1900; 2000 has one.
        case 2: return day <= 28 || (day == 29 && year % 4 == 0 && year != 1900);
        default: return true;
    }
}

}  // namespace vd
