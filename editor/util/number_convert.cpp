#include "editor/util/number_convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "editor/util/string_format.h"  // kShortTextCapacity, ShortText

namespace vd {

namespace {

constexpr int kMaxDecimals = 11;
constexpr int kSignificantDigits = 12;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits from i; false when there is none.
bool SkipDigits(std::string_view text, size_t& i) {
    size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > start;
}

// The shortest decimal digits that read back as a (a > 0, finite), and the
// power of ten of the first of them.
void ShortestDigits(Real a, std::string& digits, int& exponent) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    size_t e = text.find('e');
    digits.clear();
    for (char c : text.substr(0, e))
        if (IsDigit(c)) digits += c;
    std::string_view power = text.substr(e + 1);
    bool negative = power.front() == '-';
    if (power.front() == '+' || power.front() == '-') power.remove_prefix(1);
    int value = 0;
    std::from_chars(power.data(), power.data() + power.size(), value);
    exponent = negative ? -value : value;
}

// ParseReal without the cut to a short string: StrToReal's repaired text may
// have grown to 256 characters, and its last one must still count.
std::optional<Real> ParseWholeText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // from_chars takes a "-" but neither blanks nor a "+": start it after them.
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '+') start = i + 1;
        ++i;
    }
    if (!SkipDigits(text, i)) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!SkipDigits(text, i)) return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!SkipDigits(text, i)) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    Real value = 0;
    auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string LongToStr(int32_t n) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, end);
}

std::string RealToStr(Real r, uint8_t decimals) {
    if (std::isnan(r)) return "NaN";
    if (std::isinf(r)) return r < 0 ? "-Inf" : "Inf";
    const int shown = std::min<int>(decimals, kMaxDecimals);

    // The value's digits are the shortest decimal that reads back as the same
    // Real, so 0.15 rounds like the 0.15 that was typed. Digits are kept down
    // to place 10^cut: the last shown decimal or the 12th significant digit,
    // whichever is coarser; the digit below decides the rounding.
    uint64_t kept = 0;
    int cut = -shown;
    if (r != 0) {
        std::string digits;
        int exponent = 0;
        ShortestDigits(std::fabs(r), digits, exponent);
        cut = std::max(-shown, exponent - (kSignificantDigits - 1));
        auto digitAt = [&](int place) {
            int index = exponent - place;
            return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(index)] - '0' : 0;
        };
        for (int place = exponent; place >= cut; --place) kept = kept * 10 + static_cast<uint64_t>(digitAt(place));
        if (digitAt(cut - 1) >= 5) ++kept;
    }

    std::string text = std::to_string(kept);
    if (cut > 0) text.append(static_cast<size_t>(cut), '0');
    const size_t fraction = cut < 0 ? static_cast<size_t>(-cut) : 0;
    if (text.size() <= fraction) text.insert(0, fraction + 1 - text.size(), '0');
    if (shown > 0) {
        text.insert(text.size() - fraction, 1, '.');
        text.append(static_cast<size_t>(shown) - fraction, '0');
    }
    if (r < 0) text.insert(0, 1, '-');
    // Trailing zeros go before the cut to a short string, so a huge value
    // keeps its leading digits.
    if (decimals == 255) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return ShortText(text);
}

std::optional<Real> ParseReal(std::string_view text) {
    return ParseWholeText(text.substr(0, std::min(text.size(), kShortTextCapacity)));
}

Real StrToReal(std::string_view s) {
    std::string text = ShortText(s);
    if (text.empty()) return 0;
    if (text[0] == '.') text.insert(0, 1, '0');
    else if (text.size() >= 2 && text[0] == '-' && text[1] == '.') text.insert(1, 1, '0');
    if (text.back() == '.') text.pop_back();
    return ParseWholeText(text).value_or(0);
}

}  // namespace vd
