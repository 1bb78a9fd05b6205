// Typed numbers: the shared whole-number rule (vdconv's number lines, the
// editor's StrToInt and StrToLong) and the editor's reals, both ways.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "common/number_parse.h"
#include "editor/util/number_convert.h"
#include "fuzz/fuzz_support.h"

namespace {

// Plain ranges instead of isdigit, so the locale plays no part and a negative char is simply no
// digit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The whole-number rule written out the long way.
std::optional<int32_t> ModelLongInt(std::string_view text) {
    // Only blanks are skipped; a tab stays and fails the digit test. Empty or all-blank text has
    // no start and is refused, which also makes rest[0] below valid.
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(start);
    bool negative = false;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    // The sign comes before the "$": "-$10" is -16, while "$-10" is refused because "-" is no hex
    // digit.
    const bool hex = !rest.empty() && rest[0] == '$';
    if (hex) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    for (char c : rest)
        if (!(hex ? IsHexDigit(c) : IsDigit(c))) return std::nullopt;
    // Leading zeros go before the length test, so a long run of zeros ending in 7 is still 7.
    const size_t first = rest.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    rest.remove_prefix(first);
    // Twelve digits exceed any 32-bit value in either base and still fit a long long, so strtoll
    // cannot overflow and the negation is exact.
    if (rest.size() > 12) return std::nullopt;
    const long long magnitude = std::strtoll(std::string(rest).c_str(), nullptr, hex ? 16 : 10);
    const long long value = negative ? -magnitude : magnitude;
    // Tested after the sign is applied: "-2147483648" passes and "2147483648" does not. Hex is a
    // magnitude too, so "$FFFFFFFF" is refused and not read as -1.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Blanks, sign, digits, optionally a point and digits, optionally an
// exponent, and nothing else.
bool RealSyntax(std::string_view text) {
    size_t i = 0;
    // Moves the shared i over a run of digits and tells whether there was at least one; hence both
    // "5." and ".5" are refused.
    auto digits = [&] {
        size_t from = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return i > from;
    };
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    // Anything left over refuses the text, even a trailing blank.
    return i == text.size();
}

// Checks the form of a formatted number. A decimals value of 255 stands for as many decimals as
// needed, without trailing zeros. NaN and infinities only have to keep the length limit.
void CheckRealText(const std::string& text, vd::Real r, uint8_t decimals) {
    VD_FUZZ_CHECK(text.size() <= 255);
    if (std::isnan(r) || std::isinf(r)) return;
    VD_FUZZ_CHECK(!text.empty());
    VD_FUZZ_CHECK(text.find_first_not_of("-0123456789.") == std::string::npos);
    VD_FUZZ_CHECK(text.find('-', 1) == std::string::npos);
    const size_t point = text.find('.');
    // The cut may have taken the point and the decimals with it, so the checks below cannot apply.
    if (text.size() == 255) return;  // cut: only huge values
    if (decimals == 0) VD_FUZZ_CHECK(point == std::string::npos);
    if (decimals >= 1 && decimals < 255) {
        VD_FUZZ_CHECK(point != std::string::npos);
        // Eleven decimals at most: 2 gives two digits after the point, 40 gives eleven.
        VD_FUZZ_CHECK(text.size() - point - 1 == std::min<size_t>(decimals, 11));
    }
    if (decimals == 255) {
        VD_FUZZ_CHECK(text.back() != '.');
        // Only after a point is a closing zero superfluous; "100" has to keep its own.
        if (point != std::string::npos) VD_FUZZ_CHECK(text.back() != '0');
        // Twelve significant digits or eleven decimals: read back, the
        // value is that close.
        if (std::fabs(r) < 1e15) {
            std::optional<vd::Real> back = vd::ParseReal(text);
            VD_FUZZ_CHECK(back.has_value());
            // The tolerance is relative above 1 and absolute below: 500 may be off by 5e-9, 0.001
            // by 1e-11.
            VD_FUZZ_CHECK(std::fabs(*back - r) <= std::max(std::fabs(r) * 1e-11, 1e-11));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = vd::fuzz::AsText(data, size);

    const std::optional<int32_t> whole = vd::ParseLongInt(text);
    // Compares the optionals themselves, so accepting or refusing must agree as well as the value.
    VD_FUZZ_CHECK(whole == ModelLongInt(text));
    VD_FUZZ_CHECK(vd::StrToLong(text) == whole.value_or(0));
    // The 16-bit result is the low half of the 32-bit one: "70000" gives 4464, and refused text
    // gives 0.
    VD_FUZZ_CHECK(static_cast<uint16_t>(vd::StrToInt(text)) == (static_cast<uint32_t>(whole.value_or(0)) & 0xFFFFu));

    const std::optional<vd::Real> real = vd::ParseReal(text);
    if (text.size() <= 255) {
        if (!RealSyntax(text)) VD_FUZZ_CHECK(!real.has_value());
        if (real) {
            VD_FUZZ_CHECK(std::isfinite(*real));
            // strtod needs a terminated string, which a view does not promise. A blank-only text
            // cannot get here, as the syntax check above demands a digit.
            std::string copy(text.substr(text.find_first_not_of(' ')));
            // strtod sets errno on a range error but does not clear it on success, so an old value
            // would mislead the test.
            errno = 0;
            const double model = std::strtod(copy.c_str(), nullptr);
            if (errno == 0) VD_FUZZ_CHECK(*real == model);
        } else if (RealSyntax(text)) {
            // Only a value beyond the range of a Real is refused.
            std::string copy(text.substr(text.find_first_not_of(' ')));
            errno = 0;
            const double model = std::strtod(copy.c_str(), nullptr);
            VD_FUZZ_CHECK(errno == ERANGE || !std::isfinite(model));
        }
        const vd::Real forgiving = vd::StrToReal(text);
        VD_FUZZ_CHECK(std::isfinite(forgiving));
        if (real) VD_FUZZ_CHECK(forgiving == *real);
    }

    // Any value at all, and any number of decimals, formatted.
    if (size >= 9) {
        vd::Real r;
        // The raw bytes become the value, so NaN, infinities and denormals all occur; the ninth
        // byte picks the decimals.
        std::memcpy(&r, data, sizeof r);
        CheckRealText(vd::RealToStr(r, data[8]), r, data[8]);
        CheckRealText(vd::RealToStr(r, 255), r, 255);
    }
    if (real) CheckRealText(vd::RealToStr(*real, 255), *real, 255);
    return 0;
}
