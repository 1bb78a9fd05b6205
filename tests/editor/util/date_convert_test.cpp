#include "editor/util/date_convert.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vd {
namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr DateFormat kFormats[] = {DateFormat::MMDDYY, DateFormat::MMDDYYYY, DateFormat::MMYY,
                                   DateFormat::MMYYYY, DateFormat::DDMMYY, DateFormat::DDMMYYYY};

// The calendar of the standard library is the independent reference.
struct Civil {
    int d, m, y;
};

const sys_days kFirstDay = sys_days{year{1900} / 1 / 1};

Civil CivilOf(int dayNumber) {
    const year_month_day ymd{kFirstDay + days{dayNumber}};
    return {static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(ymd.year())};
}

int DayNumberOf(Civil date) {
    const sys_days when{year{date.y} / month{static_cast<unsigned>(date.m)} / day{static_cast<unsigned>(date.d)}};
    return static_cast<int>((when - kFirstDay).count());
}

bool IsRealDate(Civil date) {
    if (date.d < 0 || date.m < 0) return false;
    return year_month_day{year{date.y}, month{static_cast<unsigned>(date.m)}, day{static_cast<unsigned>(date.d)}}.ok();
}

bool TwoDigitYear(DateFormat f) {
    return f == DateFormat::MMDDYY || f == DateFormat::MMYY || f == DateFormat::DDMMYY;
}
bool HasDay(DateFormat f) { return f != DateFormat::MMYY && f != DateFormat::MMYYYY; }

std::string Expected(Civil date, DateFormat f) {
    char year[8];
    std::snprintf(year, sizeof year, TwoDigitYear(f) ? "%02d" : "%04d", TwoDigitYear(f) ? date.y % 100 : date.y);
    char text[32];
    if (f == DateFormat::MMDDYY || f == DateFormat::MMDDYYYY) {
        std::snprintf(text, sizeof text, "%02d/%02d/%s", date.m, date.d, year);
    } else if (f == DateFormat::DDMMYY || f == DateFormat::DDMMYYYY) {
        std::snprintf(text, sizeof text, "%02d/%02d/%s", date.d, date.m, year);
    } else {
        std::snprintf(text, sizeof text, "%02d/%s", date.m, year);
    }
    return text;
}

// What a date shown in a format reads back as: the first of the month where
// the format has no day, and two-digit years by the century rule.
Civil ReadBack(Civil date, DateFormat f) {
    Civil back = date;
    if (!HasDay(f)) back.d = 1;
    if (TwoDigitYear(f)) {
        const int yy = date.y % 100;
        back.y = yy < 78 ? 2000 + yy : 1900 + yy;
    }
    return back;
}

DateFormat Code(int code) { return static_cast<DateFormat>(code); }

TEST(DayNumberToDate, Table) {
    struct Case {
        DayNumber n;
        int format;
        std::string_view expected;
    };
    const Case cases[] = {
        {0, 1, "  /  /  "},
        {0, 2, "  /  /    "},
        {0, 3, "  /  "},
        {0, 4, "  /    "},
        {0, 5, "  /  /  "},
        {0, 6, "  /  /    "},
        {1, 2, "01/02/1900"},
        {30, 2, "01/31/1900"},
        {31, 2, "02/01/1900"},
        {58, 2, "02/28/1900"},  // 1900 has no 29 February
        {59, 2, "03/01/1900"},
        {36524, 2, "01/01/2000"},
        {36524, 1, "01/01/00"},
        {36583, 2, "02/29/2000"},
        {34332, 1, "12/31/93"},
        {34332, 2, "12/31/1993"},
        {34332, 3, "12/93"},
        {34332, 4, "12/1993"},
        {34332, 5, "31/12/93"},
        {34332, 6, "31/12/1993"},
        {65378, 6, "31/12/2078"},
        {65378, 1, "12/31/78"},
        {65379, 2, "01/01/2079"},
        {65535, 2, "06/06/2079"},
        {1, 0, ""},   // codes outside 1-6 give no text
        {0, 7, ""},
        {1, 255, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " in format " << Code(c.format));
        EXPECT_EQ(DayNumberToDate(c.n, Code(c.format)), c.expected);
    }
}

TEST(FormatDate, YearsAndPadding) {
    EXPECT_EQ(FormatDate(1, 1, 1900, DateFormat::MMDDYY), "01/01/00");
    EXPECT_EQ(FormatDate(1, 1, 2000, DateFormat::DDMMYY), "01/01/00");
    EXPECT_EQ(FormatDate(9, 7, 2078, DateFormat::MMYY), "07/78");
    EXPECT_EQ(FormatDate(9, 7, 2078, DateFormat::MMYYYY), "07/2078");
    EXPECT_EQ(FormatDate(10, 11, 1993, DateFormat::DDMMYYYY), "10/11/1993");
    EXPECT_EQ(FormatDate(10, 11, 1993, Code(9)), "");
}

TEST(DateFormatPattern, Names) {
    const std::string_view patterns[] = {"MM/DD/YY", "MM/DD/YYYY", "MM/YY", "MM/YYYY", "DD/MM/YY", "DD/MM/YYYY"};
    for (int code = 1; code <= 6; ++code) EXPECT_EQ(DateFormatPattern(Code(code)), patterns[code - 1]);
    EXPECT_EQ(DateFormatPattern(Code(0)), "");
    EXPECT_EQ(testing::PrintToString(DateFormat::MMYY), "3 (MM/YY)");
}

struct ReadCase {
    std::string_view text;
    int format;
    bool valid;
    int d, m, y;       // ParseDay, ParseMonth, ParseYear
    int dayNumber;     // DateToDayNumber, -1 when only the parts are checked
};

TEST(ReadingADate, Table) {
    const ReadCase cases[] = {
        {"123193", 1, true, 31, 12, 1993, 34332},
        {"123193", 5, false, 12, 31, 1993, -1},       // month 31
        {"311293", 5, true, 31, 12, 1993, 34332},
        {"12311993", 2, true, 31, 12, 1993, 34332},
        {"31121993", 6, true, 31, 12, 1993, 34332},
        {"1293", 3, true, 1, 12, 1993, 34302},
        {"121993", 4, true, 1, 12, 1993, 34302},
        // Leap days: 2000 is a leap year, 1900 is not.
        {"022900", 1, true, 29, 2, 2000, 36583},
        {"02291900", 2, false, 29, 2, 1900, -1},
        {"29021900", 6, false, 29, 2, 1900, -1},
        {"02291996", 2, true, 29, 2, 1996, -1},
        {"02291997", 2, false, 29, 2, 1997, -1},
        {"02302000", 2, false, 30, 2, 2000, -1},
        {"02282100", 2, false, 28, 2, 2100, -1},
        // Months of 30 days; days and months out of range.
        {"0431", 3, true, 1, 4, 2031, -1},            // the day is taken as 1
        {"043100", 1, false, 31, 4, 2000, -1},
        {"043000", 1, true, 30, 4, 2000, -1},
        {"113000", 1, true, 30, 11, 2000, -1},
        {"113100", 1, false, 31, 11, 2000, -1},
        {"013100", 1, true, 31, 1, 2000, -1},
        {"013200", 1, false, 32, 1, 2000, -1},
        {"010000", 1, false, 0, 1, 2000, -1},
        {"000100", 1, false, 1, 0, 2000, -1},
        {"130100", 1, false, 1, 13, 2000, -1},
        // The range: 1 January 1900 to 31 December 2078.
        {"01011900", 2, true, 1, 1, 1900, 0},         // valid, and the same as no date
        {"01021900", 2, true, 2, 1, 1900, 1},
        {"02281900", 2, true, 28, 2, 1900, 58},
        {"03011900", 2, true, 1, 3, 1900, 59},
        {"12311899", 2, false, 31, 12, 1899, -1},
        {"12312078", 2, true, 31, 12, 2078, 65378},
        {"31122078", 6, true, 31, 12, 2078, 65378},
        {"01012079", 2, false, 1, 1, 2079, -1},
        {"122078", 4, true, 1, 12, 2078, 65348},
        {"011900", 4, true, 1, 1, 1900, 0},
        // The century rule for two-digit years.
        {"010178", 1, true, 1, 1, 1978, -1},
        {"123177", 1, true, 31, 12, 2077, -1},
        {"123178", 1, true, 31, 12, 1978, -1},         // a date in 2078 shown with two digits
        {"0100", 3, true, 1, 1, 2000, 36524},
        {"0199", 3, true, 1, 1, 1999, -1},
        // A short digits-only text repeats its last character.
        {"12319", 1, true, 31, 12, 1999, -1},
        {"1231", 1, true, 31, 12, 2011, -1},
        {"1", 1, true, 11, 11, 2011, -1},
        {"1231199", 2, true, 31, 12, 1999, -1},
        // Texts with separators are regrouped first.
        {"1/2/93", 1, true, 2, 1, 1993, 33969},
        {"12/31/1993", 1, true, 31, 12, 2019, -1},    // the first two year characters
        {"12/31/93", 1, true, 31, 12, 1993, 34332},
        {"1.2.1993", 2, true, 2, 1, 1993, 33969},
        {"31-12-93", 5, true, 31, 12, 1993, 34332},
        {"2/1/93", 5, true, 2, 1, 1993, 33969},
        {"12/1993", 4, true, 1, 12, 1993, 34302},
        {"1/93", 3, true, 1, 1, 1993, 33968},
        {"12/31/93", 3, true, 1, 12, 2031, -1},       // the third group is dropped
        {"123/4/93", 1, true, 4, 12, 1993, -1},       // a long group keeps its first characters
        {"12/31/", 1, true, 31, 12, 2000, -1},        // an empty group is all zeros
        {"12/31", 1, true, 31, 12, 2000, -1},         // no third group at all
        {"12/3/x1", 1, true, 3, 12, 2011, -1},        // digits are counted, the x is skipped
        // A year with a character that is no digit is no year.
        {"12/31/x", 1, false, 31, 12, 2000, -1},
        {"12/31/--", 1, false, 31, 12, 2000, -1},
        {"1.1.e", 2, false, 1, 1, 2000, -1},
        {"12/31/19x", 2, false, 31, 12, 2000, -1},
        {"1231-e", 1, false, 0, 12, 2000, -1},
        {"abc", 1, false, 0, 0, 2000, -1},
        // An empty text is invalid in every format.
        {"", 1, false, 0, 0, 2000, -1},
        {"", 2, false, 0, 0, 2000, -1},
        {"", 3, false, 1, 0, 2000, -1},
        {"", 4, false, 1, 0, 2000, -1},
        {"", 5, false, 0, 0, 2000, -1},
        {"", 6, false, 0, 0, 2000, -1},
        // Codes outside 1-6 read nothing.
        {"123193", 0, false, 0, 0, 0, -1},
        {"12/31/93", 7, false, 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        const DateFormat f = Code(c.format);
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" in format " << f);
        EXPECT_EQ(IsValidDate(c.text, f), c.valid);
        EXPECT_EQ(ParseDay(c.text, f), c.d);
        EXPECT_EQ(ParseMonth(c.text, f), c.m);
        EXPECT_EQ(ParseYear(c.text, f), c.y);
        if (c.dayNumber >= 0) {
            EXPECT_EQ(DateToDayNumber(c.text, f), c.dayNumber);
        } else if (c.valid) {
            EXPECT_EQ(DateToDayNumber(c.text, f), DayNumberOf({c.d, c.m, c.y}));
        }
    }
}

TEST(DateToDayNumber, TrustsItsCaller) {
    // 30 February becomes 2 March, or 1 March in a leap year.
    EXPECT_EQ(DateToDayNumber("02301993", DateFormat::MMDDYYYY), DayNumberOf({2, 3, 1993}));
    EXPECT_EQ(DateToDayNumber("02302000", DateFormat::MMDDYYYY), DayNumberOf({1, 3, 2000}));
    // Later dates wrap modulo 65536.
    EXPECT_EQ(DateToDayNumber("06062079", DateFormat::MMDDYYYY), 65535);
    EXPECT_EQ(DateToDayNumber("06072079", DateFormat::MMDDYYYY), 0);
    EXPECT_EQ(DateToDayNumber("01012080", DateFormat::MMDDYYYY), DayNumberOf({1, 1, 2080}) - 65536);
    // Unreadable parts read as 0 and still give a number.
    EXPECT_EQ(DateToDayNumber("", DateFormat::MMDDYY), DayNumberOf({1, 12, 1999}) - 1);
}

TEST(DigitsOnly, Table) {
    EXPECT_EQ(DigitsOnly("12/31/93"), "123193");
    EXPECT_EQ(DigitsOnly(""), "");
    EXPECT_EQ(DigitsOnly("  /  /    "), "");
    EXPECT_EQ(DigitsOnly("a1b2\xFA" "3"), "123");
    EXPECT_EQ(DigitsOnly(std::string(300, '7')).size(), 255u);
}

TEST(GetDigit, Table) {
    struct Case {
        std::string_view text;
        int n;
        char expected;
    };
    const Case cases[] = {
        {"12/31/93", 1, '1'},
        {"12/31/93", 3, '3'},
        {"12/31/93", 5, '9'},
        {"12/31/93", 6, '3'},
        {"12/31/93", 7, '3'},   // fewer digits: the last character
        {"12/3x", 4, 'x'},      // whatever it is
        {"12/", 3, '/'},
        {"", 1, '\0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" digit " << c.n);
        EXPECT_EQ(GetDigit(c.text, c.n), c.expected);
    }
}

// Every day number the validity check lets through, shown in each format and
// read back both as shown and as the engine keeps it (digits only).
class DayNumberRoundTrip : public testing::TestWithParam<DateFormat> {};

TEST_P(DayNumberRoundTrip, EveryDay) {
    const DateFormat f = GetParam();
    for (int n = 1; n <= 65378; ++n) {
        const Civil date = CivilOf(n);
        const std::string text = DayNumberToDate(static_cast<DayNumber>(n), f);
        const int back = DayNumberOf(ReadBack(date, f));
        const std::string digits = DigitsOnly(text);
        const bool ok = text == Expected(date, f) && IsValidDate(text, f) && IsValidDate(digits, f) &&
                        DateToDayNumber(text, f) == back && DateToDayNumber(digits, f) == back;
        if (!ok) {
            ADD_FAILURE() << "day number " << n << " in format " << f << ": \"" << text << "\", expected \""
                          << Expected(date, f) << "\", read back as " << DateToDayNumber(text, f) << " and "
                          << DateToDayNumber(digits, f) << ", expected " << back;
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, DayNumberRoundTrip, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<DateFormat>& param) {
                             return "Format" + std::to_string(static_cast<int>(param.param));
                         });

TEST(DayNumberToDate, ExactUpTo65535) {
    for (int n = 1; n <= 65535; ++n) {
        const std::string text = DayNumberToDate(static_cast<DayNumber>(n), DateFormat::DDMMYYYY);
        if (text != Expected(CivilOf(n), DateFormat::DDMMYYYY)) {
            ADD_FAILURE() << "day number " << n << " gives " << text;
            break;
        }
        if (n > 65378 && IsValidDate(text, DateFormat::DDMMYYYY)) {
            ADD_FAILURE() << text << " is past the last valid date";
            break;
        }
    }
}

// Every day and month from 0 to 32 and 13 in every year from 1899 to 2079,
// checked against the calendar: valid exactly when it is a real date in the
// range, and then the right day number.
TEST(IsValidDate, AgreesWithTheCalendar) {
    int failures = 0;
    for (int y = 1899; y <= 2079; ++y) {
        for (int m = 0; m <= 13; ++m) {
            for (int d = 0; d <= 32; ++d) {
                char mdy[16], dmy[16];
                std::snprintf(mdy, sizeof mdy, "%02d%02d%04d", m, d, y);
                std::snprintf(dmy, sizeof dmy, "%02d/%02d/%04d", d, m, y);
                const Civil date{d, m, y};
                const bool expected = IsRealDate(date) && y >= 1900 && y <= 2078;
                const bool valid = IsValidDate(mdy, DateFormat::MMDDYYYY);
                bool ok = valid == expected && IsValidDate(dmy, DateFormat::DDMMYYYY) == expected;
                if (ok && expected) {
                    ok = DateToDayNumber(mdy, DateFormat::MMDDYYYY) == DayNumberOf(date) &&
                         DateToDayNumber(dmy, DateFormat::DDMMYYYY) == DayNumberOf(date);
                }
                if (!ok && ++failures <= 5) ADD_FAILURE() << mdy << " valid " << valid << ", expected " << expected;
            }
        }
    }
}

// Any text, any format code: no crash, and a text that passes the check
// reads as a date that shows again as itself.
TEST(IsValidDate, AnyText) {
    const std::string_view alphabet = "0123456789/.-eE x";
    uint64_t state = 11;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 33);
    };
    int checked = 0;
    for (int i = 0; i < 50000; ++i) {
        const size_t length = i % 100 == 0 ? 255 + next() % 10 : next() % 12;
        std::string text;
        for (size_t k = 0; k < length; ++k) text += alphabet[next() % alphabet.size()];
        const auto f = static_cast<DateFormat>(next() % 8);
        const DayNumber n = DateToDayNumber(text, f);
        if (!IsValidDate(text, f)) continue;
        ++checked;
        SCOPED_TRACE(testing::Message() << "\"" << text << "\" in format " << f);
        ASSERT_LE(n, 65378);
        ASSERT_EQ(DayNumberToDate(n, f), FormatDate(ParseDay(text, f), ParseMonth(text, f), ParseYear(text, f), f));
    }
    EXPECT_GT(checked, 1000);  // the sample does reach valid dates
}

}  // namespace
}  // namespace vd
