/*
 * Parses text in one pass from left to right: blanks, sign, base mark, digits. ParseLongInt does
 * all the checking; StrToLong turns its refusal into 0, and StrToInt narrows what StrToLong gives.
 */
#include "common/number_parse.h"

namespace vd {

namespace {

int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    // One test serves both bases: 'A' gives 10, which base 10 refuses, and the initial -1 passes
    // through.
    return value < base ? value : -1;
}

}  // namespace

std::optional<int32_t> ParseLongInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) return std::nullopt;  // no digits at all

    // Magnitude limit: 2^31 for a negative value, 2^31 - 1 otherwise.
    const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i], base);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * base + digit;
        // Tested after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int32_t StrToLong(std::string_view text) { return ParseLongInt(text).value_or(0); }

int16_t StrToInt(std::string_view text) {
    // Wraps instead of failing: 70000 gives 4464 and 40000 gives -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(StrToLong(text)) & 0xFFFFu));
}

}  // namespace vd
