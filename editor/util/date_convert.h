#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace vd {

// Days since 1 January 1900; 0 means no date, so 1 is 2 January 1900.
// 65378 is 31 December 2078, the last date IsValidDate lets through.
using DayNumber = uint16_t;

// The code stored with each date field. Other codes can be held (the field
// table stores a byte); every operation is defined for them too: texts come
// out empty and parsed parts as 0.
enum class DateFormat : uint8_t {
    MMDDYY = 1,
    MMDDYYYY = 2,
    MMYY = 3,
    MMYYYY = 4,
    DDMMYY = 5,
    DDMMYYYY = 6,
};

// "MM/DD/YY" ... "DD/MM/YYYY" for codes 1-6, empty for any other code.
std::string_view DateFormatPattern(DateFormat format);
std::ostream& operator<<(std::ostream& out, DateFormat format);

// The date of N in the format's pattern; the blank pattern ("  /  /  " etc.)
// for N = 0.
std::string DayNumberToDate(DayNumber n, DateFormat format);

// The pattern text of a date: two digits for day and month, the last two
// or all four digits of the year.
std::string FormatDate(uint16_t day, uint16_t month, uint16_t year, DateFormat format);

// Day number of the date read from text (digits only, or with separators).
// No validity check: a bad date still gives a number, later dates wrap.
DayNumber DateToDayNumber(std::string_view text, DateFormat format);

// True when the text reads as a real date from 1 January 1900 to 31 December
// 2078. A year taken from characters that are not all digits ("12/31/x")
// makes the text invalid, although ParseYear reads it as 2000.
bool IsValidDate(std::string_view text, DateFormat format);

// The text with everything but 0-9 removed.
std::string DigitsOnly(std::string_view text);

// The parts read from text: day (1 in the month-year formats), month, and
// the four-digit year after the century rule (00-77 are 2000-2077, 78-99
// 1978-1999). An unreadable part reads as 0 (the year then as 2000).
uint16_t ParseDay(std::string_view text, DateFormat format);
uint16_t ParseMonth(std::string_view text, DateFormat format);
uint16_t ParseYear(std::string_view text, DateFormat format);

// The n-th decimal digit of text; when there are fewer, the last character,
// whatever it is; NUL for an empty text.
char GetDigit(std::string_view text, int n);

}  // namespace vd
