/*
 * Checks one number rule through a single table: each row's text goes to the strict parser, which
 * gives a value or nothing, and to two lenient functions, which turn a bad text into 0. The rows
 * fix what counts as a number: leading blanks, at most one sign, then decimal digits or "$" and
 * hexadecimal digits, up to the text's end and within signed 32 bits.
 */
#include "common/number_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vd {
namespace {

// The range is lopsided: "-2147483648" is good, "2147483648" is not.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The text with control and non-ASCII bytes spelled out, so a failing row
// shows what went in.
std::string Shown(std::string_view text) {
    std::string shown = "\"";
    for (char c : text) {
        // Where char is signed, a byte such as 0xFE would be negative without the cast and print
        // as \xFFFFFFFE.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
            shown += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    return shown + "\"";
}

struct NumberCase {
    // A view carries its own length, so a row can hold a NUL byte.
    std::string_view text;
    std::optional<int32_t> value;  // ParseLongInt; StrToLong gives value or 0
    // For 70000 that is 70000 - 65536 = 4464; 32768 has only the top one of the 16 bits set and
    // comes out as -32768.
    int16_t asInt;                 // StrToInt: the low 16 bits
};

TEST(NumberRule, ParsesWholeTextOrNothing) {
    const NumberCase cases[] = {
        {"10", 10, 10},
        {" 10", 10, 10},
        {"    10", 10, 10},
        {"10 ", std::nullopt, 0},  // a trailing blank makes it bad
        {"\t10", std::nullopt, 0},  // only blanks are skipped
        {"", std::nullopt, 0},
        {"   ", std::nullopt, 0},
        {"abc", std::nullopt, 0},
        {"12abc", std::nullopt, 0},
        {"1 2", std::nullopt, 0},
        {"1.5", std::nullopt, 0},
        {"1e3", std::nullopt, 0},
        {"0x10", std::nullopt, 0},
        {"12\n", std::nullopt, 0},
        {"\xFE", std::nullopt, 0},
        {std::string_view("1\0", 2), std::nullopt, 0},
        {"+7", 7, 7},
        {" +7", 7, 7},
        {"-5", -5, -5},
        {"-1", -1, -1},
        {"+0", 0, 0},
        {"-0", 0, 0},
        {"+", std::nullopt, 0},
        {"-", std::nullopt, 0},
        {"+ 7", std::nullopt, 0},
        {"+-7", std::nullopt, 0},
        {"--7", std::nullopt, 0},
        {"7-", std::nullopt, 0},
        {"300", 300, 300},
        {"000000000000000000042", 42, 42},
        {"$0F", 15, 15},
        {"$ff", 255, 255},
        {"$10", 16, 16},
        {"$aBcDeF", 0xABCDEF, static_cast<int16_t>(0xCDEF)},
        {"-$10", -16, -16},
        {"+$1a", 26, 26},
        {" $7", 7, 7},
        {"$", std::nullopt, 0},
        {"-$", std::nullopt, 0},
        {"$ 10", std::nullopt, 0},
        {"$g", std::nullopt, 0},
        {"$$10", std::nullopt, 0},
        {"1$0", std::nullopt, 0},
        {"2147483647", kMax, -1},
        {"2147483648", std::nullopt, 0},
        {"-2147483648", kMin, 0},
        {"-2147483649", std::nullopt, 0},
        {"99999999999999999999", std::nullopt, 0},
        {"$7FFFFFFF", kMax, -1},
        {"$80000000", std::nullopt, 0},
        {"-$80000000", kMin, 0},
        {"$FFFFFFFF", std::nullopt, 0},
        {"70000", 70000, 4464},
        {"65535", 65535, -1},
        {"32768", 32768, -32768},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        EXPECT_EQ(ParseLongInt(c.text), c.value);
        // 0 stands both for a bad text and for a real zero such as "+0"; only ParseLongInt tells
        // them apart.
        EXPECT_EQ(StrToLong(c.text), c.value.value_or(0));
        EXPECT_EQ(StrToInt(c.text), c.asInt);
    }
}

}  // namespace
}  // namespace vd
